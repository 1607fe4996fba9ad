// Attributes, times and sizes in Windows terms.
#include "win32/posix/file_information.h"

#include <fcntl.h>

namespace win32::posix {
namespace {

// From 1601-01-01 to 1970-01-01.
constexpr std::int64_t kSecondsBeforeUnixEpoch = 11644473600;
constexpr std::int64_t kTicksPerSecond = 10000000;

DWORD attributesOf(const struct stat& entry, int folderFd, const char* name) {
    if (S_ISLNK(entry.st_mode)) {
        struct stat target {};
        // Flags 0 make this call follow the link. A dangling link fails here and counts as a link
        // to a file.
        const bool toFolder = ::fstatat(folderFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        return FILE_ATTRIBUTE_REPARSE_POINT | (toFolder ? FILE_ATTRIBUTE_DIRECTORY : 0);
    }
    DWORD attributes = S_ISDIR(entry.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if ((entry.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is given just when no other bit is
    // set, as for a writable file.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

}  // namespace

FILETIME toFileTime(const struct timespec& time) {
    // Second 0 of 1970 gives 11644473600 * 10000000 = 116444736000000000 ticks; nanoseconds below
    // a full tick are dropped.
    const std::int64_t ticks = (static_cast<std::int64_t>(time.tv_sec) + kSecondsBeforeUnixEpoch) * kTicksPerSecond +
                               time.tv_nsec / 100;
    // A time before 1601 becomes 0, since a negative count cast to unsigned would wrap round to a
    // huge one.
    const auto unsignedTicks = static_cast<std::uint64_t>(ticks < 0 ? 0 : ticks);
    return FILETIME{static_cast<DWORD>(unsignedTicks), static_cast<DWORD>(unsignedTicks >> 32)};
}

std::optional<FileInformation> queryFileInformation(int folderFd, const char* name) {
    struct stat entry {};
    if (::fstatat(folderFd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    FileInformation information{};
    information.attributes = attributesOf(entry, folderFd, name);
    information.creationTime = toFileTime(entry.st_ctim);
    information.lastAccessTime = toFileTime(entry.st_atim);
    information.lastWriteTime = toFileTime(entry.st_mtim);
    // For a link st_size is the length of its target's text, not a file's size.
    information.size = S_ISREG(entry.st_mode) ? static_cast<std::uint64_t>(entry.st_size) : 0;
    return information;
}

}  // namespace win32::posix
