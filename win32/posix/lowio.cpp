// The runtime's low-level file calls on POSIX file descriptors. POSIX has no text mode, so
// _O_BINARY changes nothing.
#include "win32/lowio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

int _open(const char* fileName, int flags, int mode) {
    int posixFlags = O_CLOEXEC | ((flags & _O_WRONLY) != 0 ? O_WRONLY : O_RDONLY);
    if ((flags & _O_CREAT) != 0) posixFlags |= O_CREAT;
    if ((flags & _O_EXCL) != 0) posixFlags |= O_EXCL;
    mode_t posixMode = 0;
    if ((mode & _S_IREAD) != 0) posixMode |= S_IRUSR;
    if ((mode & _S_IWRITE) != 0) posixMode |= S_IWUSR;
    return ::open(fileName, posixFlags, posixMode);
}

int _write(int fd, const void* buffer, unsigned int count) {
    return static_cast<int>(::write(fd, buffer, count));
}

int _close(int fd) { return ::close(fd); }

int _setmode(int, int) { return _O_BINARY; }

}  // namespace win32
