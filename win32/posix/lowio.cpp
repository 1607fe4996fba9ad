// The runtime's low-level file calls on POSIX file descriptors, named by Windows path text.
// An open shares reading and writing, as the Windows runtime's does. POSIX has no text mode,
// so _O_BINARY changes nothing.
#include "win32/lowio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "win32/errors.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/kernel_object.h"
#include "win32/posix/path_mapping.h"
#include "win32/posix/share_mode.h"

namespace win32 {

int _wopen(const char16_t* fileName, int flags, int mode) {
    if (fileName == nullptr) return posix::failWithErrno(posix::runtimeErrnoFromErrno(EINVAL), -1);
    DWORD error = ERROR_SUCCESS;
    const std::optional<std::string> path = posix::toPosixPath(fileName, error);
    if (!path) return posix::failWithErrno(posix::runtimeErrnoOfPathError(error), -1);
    int posixFlags = O_CLOEXEC | ((flags & _O_WRONLY) != 0 ? O_WRONLY : O_RDONLY);
    if ((flags & _O_CREAT) != 0) posixFlags |= O_CREAT;
    if ((flags & _O_EXCL) != 0) posixFlags |= O_EXCL;
    // Only the owner's bits are ever set, so a file created here gives group and others no access.
    mode_t posixMode = 0;
    if ((mode & _S_IREAD) != 0) posixMode |= S_IRUSR;
    if ((mode & _S_IWRITE) != 0) posixMode |= S_IWUSR;
    // The object owns the descriptor from here on, so a refused claim below closes it on return.
    posix::FileDescriptor file(posix::openClaimable(path->c_str(), posixFlags, posixMode));
    if (file.get() < 0) return posix::failWithErrno(posix::runtimeErrnoOfOpen(errno), -1);
    const unsigned access = (flags & _O_WRONLY) != 0 ? posix::kWriteKind : posix::kReadKind;
    // A sharing conflict is reported as an open refused with EACCES, through the same mapping as a
    // failed open. This open lets others both read and write, so a conflict comes from what
    // another holder does not share.
    if (posix::claimSharing(file.get(), access, posix::kReadKind | posix::kWriteKind) != ERROR_SUCCESS)
        return posix::failWithErrno(posix::runtimeErrnoOfOpen(EACCES), -1);
    // Ownership passes to the caller, who ends it with _close; without release the destructor
    // would close the descriptor being returned.
    return file.release();
}

int _write(int fd, const void* buffer, unsigned int count) {
    // The count may be smaller than asked for, as write(2) allows; nothing here writes the rest.
    const auto written = static_cast<int>(::write(fd, buffer, count));
    if (written < 0) errno = posix::runtimeErrnoFromErrno(errno);
    return written;
}

int _close(int fd) {
    const int result = ::close(fd);
    if (result != 0) errno = posix::runtimeErrnoFromErrno(errno);
    return result;
}

// The mode before the call is the answer expected, and it is binary for every descriptor.
int _setmode(int, int) { return _O_BINARY; }

}  // namespace win32
