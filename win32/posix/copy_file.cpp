// CopyFileW: the bytes, permission bits and times (where the file system keeps them) of a
// file written straight into the new name, under Windows's rules for an existing one and its
// sharing rules; a copy that fails is removed again.
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/file_copy.h"
#include "win32/posix/kernel_object.h"
#include "win32/posix/path_mapping.h"
#include "win32/posix/share_mode.h"

namespace win32 {

namespace posix {
namespace {

// Whether a file system has no place for permission bits or times (FAT through FUSE answers
// ENOSYS, others EPERM or EOPNOTSUPP): like Windows' copy onto FAT, the copy goes on without.
bool cannotBeKept(int error) { return error == ENOSYS || error == EPERM || error == EOPNOTSUPP; }

}  // namespace

int copyContents(int input, int output, const struct stat& sourceStatus) {
    // sendfile takes at most this much a call; a file that shrinks meanwhile ends early.
    constexpr std::size_t kChunk = 1 << 30;
    for (;;) {
        const ssize_t sent = ::sendfile(output, input, nullptr, kChunk);
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0) return errno;
        if (sent == 0) break;
    }
    const struct timespec times[2] = {sourceStatus.st_atim, sourceStatus.st_mtim};
    if (::fchmod(output, sourceStatus.st_mode & 07777) != 0 && !cannotBeKept(errno)) return errno;
    if (::futimens(output, times) != 0 && !cannotBeKept(errno)) return errno;
    return 0;
}

std::unique_ptr<FileDescriptor> openCopySource(const std::string& path, DWORD& error) {
    auto input = std::make_unique<FileDescriptor>(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (input->get() < 0) {
        error = windowsErrorFromErrno(errno, path);
        return nullptr;
    }
    error = claimSharing(input->get(), kReadKind, kAllKinds);
    return error == ERROR_SUCCESS ? std::move(input) : nullptr;
}

DWORD claimCopyTarget(int fd) { return claimSharing(fd, kWriteKind, kReadKind | kWriteKind); }

}  // namespace posix

using posix::FileDescriptor;

BOOL CopyFileW(const char16_t* existingFileName, const char16_t* newFileName, BOOL failIfExists) {
    const std::optional<std::string> source = posix::toPosixPathOrSetLastError(existingFileName);
    if (!source) return FALSE;
    const std::optional<std::string> target = posix::toPosixPathOrSetLastError(newFileName);
    if (!target) return FALSE;

    DWORD error = ERROR_SUCCESS;
    const std::unique_ptr<FileDescriptor> input = posix::openCopySource(*source, error);
    if (!input) return posix::failWith(error);
    struct stat sourceStatus {};
    if (::fstat(input->get(), &sourceStatus) != 0) return posix::failWith(posix::windowsErrorFromErrno(errno, *source));
    if (S_ISDIR(sourceStatus.st_mode)) return posix::failWith(ERROR_ACCESS_DENIED);

    struct stat targetStatus {};
    if (::stat(target->c_str(), &targetStatus) == 0) {
        if (failIfExists) return posix::failWith(ERROR_FILE_EXISTS);
        if (S_ISDIR(targetStatus.st_mode) || (targetStatus.st_mode & S_IWUSR) == 0)
            return posix::failWith(ERROR_ACCESS_DENIED);
        // Windows will not copy a file onto itself: the source is open.
        if (targetStatus.st_dev == sourceStatus.st_dev && targetStatus.st_ino == sourceStatus.st_ino)
            return posix::failWith(ERROR_SHARING_VIOLATION);
    }

    // Truncated only once the claim stands: a file held by others is left as it is.
    const int create = O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    const FileDescriptor output(posix::openClaimable(target->c_str(), create, S_IRUSR | S_IWUSR));
    if (output.get() < 0)
        return posix::failWith(errno == EEXIST ? ERROR_FILE_EXISTS : posix::windowsErrorFromErrno(errno, *target));
    error = posix::claimCopyTarget(output.get());
    if (error != ERROR_SUCCESS) return posix::failWith(error);
    int failure = ::ftruncate(output.get(), 0) == 0 ? 0 : errno;
    if (failure == 0) failure = posix::copyContents(input->get(), output.get(), sourceStatus);
    if (failure != 0) {
        ::unlink(target->c_str());
        return posix::failWith(posix::windowsErrorFromErrno(failure, *target));
    }
    return TRUE;
}

}  // namespace win32
