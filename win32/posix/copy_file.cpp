// CopyFileW: the bytes, permission bits and times of a file written straight into the new
// name, under Windows's rules for an existing one; a copy that fails is removed again.
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/file_copy.h"
#include "win32/posix/kernel_object.h"
#include "win32/posix/path_mapping.h"

namespace win32 {

namespace posix {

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
    if (::fchmod(output, sourceStatus.st_mode & 07777) != 0 || ::futimens(output, times) != 0) return errno;
    return 0;
}

}  // namespace posix

using posix::FileDescriptor;

BOOL CopyFileW(const char16_t* existingFileName, const char16_t* newFileName, BOOL failIfExists) {
    const std::optional<std::string> source = posix::toPosixPathOrSetLastError(existingFileName);
    if (!source) return FALSE;
    const std::optional<std::string> target = posix::toPosixPathOrSetLastError(newFileName);
    if (!target) return FALSE;

    const FileDescriptor input(::open(source->c_str(), O_RDONLY | O_CLOEXEC));
    if (input.get() < 0) return posix::failWith(posix::windowsErrorFromErrno(errno, *source));
    struct stat sourceStatus {};
    if (::fstat(input.get(), &sourceStatus) != 0) return posix::failWith(posix::windowsErrorFromErrno(errno, *source));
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

    const int create = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    const FileDescriptor output(::open(target->c_str(), create, S_IRUSR | S_IWUSR));
    if (output.get() < 0)
        return posix::failWith(errno == EEXIST ? ERROR_FILE_EXISTS : posix::windowsErrorFromErrno(errno, *target));
    if (const int error = posix::copyContents(input.get(), output.get(), sourceStatus); error != 0) {
        ::unlink(target->c_str());
        return posix::failWith(posix::windowsErrorFromErrno(error, *target));
    }
    return TRUE;
}

}  // namespace win32
