// GetFileAttributesW and GetFileAttributesExW report the entry itself, a link not followed;
// SetFileAttributesW keeps the one attribute that has a POSIX form, read-only.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/file_information.h"
#include "win32/posix/path_mapping.h"

namespace win32 {
namespace {

// An empty result means the last error is already set, by the path mapping or by the query's errno
// here, so callers just return their failure value.
std::optional<posix::FileInformation> informationOrSetLastError(const char16_t* fileName) {
    const std::optional<std::string> path = posix::toPosixPathOrSetLastError(fileName);
    if (!path) return std::nullopt;
    std::optional<posix::FileInformation> information = posix::queryFileInformation(AT_FDCWD, path->c_str());
    if (!information) SetLastError(posix::windowsErrorFromErrno(errno, *path));
    return information;
}

}  // namespace

DWORD GetFileAttributesW(const char16_t* fileName) {
    const std::optional<posix::FileInformation> information = informationOrSetLastError(fileName);
    return information ? information->attributes : INVALID_FILE_ATTRIBUTES;
}

BOOL GetFileAttributesExW(const char16_t* fileName, GET_FILEEX_INFO_LEVELS infoLevel, void* fileInformation) {
    // Only the standard level is served, because the code below writes a WIN32_FILE_ATTRIBUTE_DATA
    // through the untyped pointer. The caller's structure is filled only once the query has
    // succeeded.
    if (infoLevel != GetFileExInfoStandard || fileInformation == nullptr) {
        return posix::failWith(ERROR_INVALID_PARAMETER);
    }
    const std::optional<posix::FileInformation> information = informationOrSetLastError(fileName);
    if (!information) return FALSE;
    auto& data = *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(fileInformation);
    data.dwFileAttributes = information->attributes;
    data.ftCreationTime = information->creationTime;
    data.ftLastAccessTime = information->lastAccessTime;
    data.ftLastWriteTime = information->lastWriteTime;
    // The 64-bit size is split in two halves: 0x100000005 gives high 1 and low 5.
    data.nFileSizeHigh = static_cast<DWORD>(information->size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(information->size);
    return TRUE;
}

BOOL SetFileAttributesW(const char16_t* fileName, DWORD fileAttributes) {
    const std::optional<std::string> path = posix::toPosixPathOrSetLastError(fileName);
    if (!path) return FALSE;
    struct stat status {};
    // lstat looks at the link itself; chmod below would follow it and change the target.
    if (::lstat(path->c_str(), &status) != 0) return posix::failWith(posix::windowsErrorFromErrno(errno, *path));
    // A link reads as a reparse point whatever its target's bits, so it has none to set.
    if (S_ISLNK(status.st_mode)) return TRUE;
    // Read-only takes the write bit from everyone, but clearing it gives write back to the owner
    // alone: 0664 becomes 0444, then 0644. Other requested attributes are ignored without an
    // error.
    const mode_t mode = (fileAttributes & FILE_ATTRIBUTE_READONLY) != 0
                            ? status.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)
                            : status.st_mode | S_IWUSR;
    // st_mode also holds the file type; the mask keeps just the permission, set-id and sticky
    // bits.
    if (::chmod(path->c_str(), mode & 07777) != 0) return posix::failWith(posix::windowsErrorFromErrno(errno, *path));
    return TRUE;
}

}  // namespace win32
