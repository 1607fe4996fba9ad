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
#include "win32/posix/kernel_object.h"
#include "win32/posix/path_mapping.h"

namespace win32 {
namespace {

using posix::FileDescriptor;

// The errno of sending every byte of input to output, 0 on success.
int sendAll(int input, int output, off_t size) {
    off_t offset = 0;
    while (offset < size) {
        const ssize_t sent = ::sendfile(output, input, &offset, static_cast<std::size_t>(size - offset));
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0) return errno;
        // The file got shorter while it was being copied.
        if (sent == 0) break;
    }
    return 0;
}

}  // namespace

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
    const struct timespec times[2] = {sourceStatus.st_atim, sourceStatus.st_mtim};
    int error = sendAll(input.get(), output.get(), sourceStatus.st_size);
    if (error == 0 &&
        (::fchmod(output.get(), sourceStatus.st_mode & 07777) != 0 || ::futimens(output.get(), times) != 0))
        error = errno;
    if (error != 0) {
        ::unlink(target->c_str());
        return posix::failWith(posix::windowsErrorFromErrno(error, *target));
    }
    return TRUE;
}

}  // namespace win32
