// The sharing rules on open-file-description locks. Taking a handle's own bytes before
// checking the others' means that of two opens that exclude each other at most one stands
// even where the guard cannot be had; the guard makes exactly one stand.
#include "win32/posix/share_mode.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <string>
#include <utility>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/byte_lock.h"
#include "win32/posix/claim_guard.h"

namespace win32::posix {
namespace {

constexpr unsigned kKinds[] = {kReadKind, kWriteKind, kDeleteKind};

// Bytes no file reaches: one per kind had, then one per kind denied.
constexpr off_t kFirstMarker = std::numeric_limits<off_t>::max() - 16;

off_t hasByte(int kindIndex) { return kFirstMarker + kindIndex; }
off_t deniesByte(int kindIndex) { return kFirstMarker + 3 + kindIndex; }

// Held while one open checks and takes its bytes, so that opens of the file take turns.
constexpr off_t kGuardByte = kFirstMarker + 6;

void releaseMarkers(int fd) {
    for (int i = 0; i < 3; ++i) {
        lockByte(fd, F_OFD_SETLK, F_UNLCK, hasByte(i));
        lockByte(fd, F_OFD_SETLK, F_UNLCK, deniesByte(i));
    }
}

}  // namespace

unsigned accessKinds(DWORD desiredAccess) {
    unsigned kinds = 0;
    if ((desiredAccess & GENERIC_READ) != 0) kinds |= kReadKind;
    if ((desiredAccess & GENERIC_WRITE) != 0) kinds |= kWriteKind;
    if ((desiredAccess & DELETE) != 0) kinds |= kDeleteKind;
    return kinds;
}

unsigned sharedKinds(DWORD shareMode) {
    unsigned kinds = 0;
    if ((shareMode & FILE_SHARE_READ) != 0) kinds |= kReadKind;
    if ((shareMode & FILE_SHARE_WRITE) != 0) kinds |= kWriteKind;
    if ((shareMode & FILE_SHARE_DELETE) != 0) kinds |= kDeleteKind;
    return kinds;
}

DWORD claimSharing(int fd, unsigned access, unsigned shared) {
    struct stat status {};
    if ((access & kAllKinds) == 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return ERROR_SUCCESS;
    const ClaimGuard guard(fd, kGuardByte);
    bool conflict = false;
    bool unsupported = false;
    // Another program's write lock over a byte conflicts; a file system without such locks
    // leaves the file out of sharing.
    const auto take = [fd, &conflict, &unsupported](off_t byte) {
        if (lockByte(fd, F_OFD_SETLK, F_RDLCK, byte) == 0) return;
        (errno == EAGAIN || errno == EACCES ? conflict : unsupported) = true;
    };
    for (int i = 0; i < 3; ++i) {
        if ((access & kKinds[i]) != 0) take(hasByte(i));
        if ((shared & kKinds[i]) == 0) take(deniesByte(i));
    }
    for (int i = 0; i < 3 && !conflict && !unsupported; ++i) {
        const bool has = (access & kKinds[i]) != 0;
        const bool denies = (shared & kKinds[i]) == 0;
        conflict = (has && otherHolderOfByte(fd, deniesByte(i))) || (denies && otherHolderOfByte(fd, hasByte(i)));
    }
    if (conflict || unsupported) releaseMarkers(fd);
    return conflict ? ERROR_SHARING_VIOLATION : ERROR_SUCCESS;
}

int openClaimable(const char* path, int flags, mode_t mode) {
    // Anything but a regular file opens as asked: a pipe opened for reading too would not
    // wait for a reader.
    struct stat status {};
    const bool other = ::stat(path, &status) == 0 && !S_ISREG(status.st_mode);
    if ((flags & O_ACCMODE) != O_WRONLY || other) return ::open(path, flags, mode);
    const int fd = ::open(path, (flags & ~O_ACCMODE) | O_RDWR, mode);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::open(path, flags, mode);
}

std::unique_ptr<FileDescriptor> claimEntry(const std::string& path, unsigned access, unsigned shared, DWORD& error) {
    error = ERROR_SUCCESS;
    const FileDescriptor entry(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (entry.get() < 0 || ::fstat(entry.get(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
    // Reopened through the descriptor, so that the file claimed is the file looked at.
    const std::string self = "/proc/self/fd/" + std::to_string(entry.get());
    auto file = std::make_unique<FileDescriptor>(::open(self.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (file->get() < 0) return nullptr;
    error = claimSharing(file->get(), access, shared);
    return error == ERROR_SUCCESS ? std::move(file) : nullptr;
}

}  // namespace win32::posix
