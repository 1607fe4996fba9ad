// Byte locks through fcntl's open-file-description commands.
#include "win32/posix/byte_lock.h"

#include <cerrno>

namespace win32::posix {
namespace {

struct flock byteAt(short type, off_t offset) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    return lock;
}

}  // namespace

int lockByte(int fd, int command, short type, off_t offset) {
    int result;
    do {
        result = lockByteOnce(fd, command, type, offset);
    } while (result != 0 && errno == EINTR);
    return result;
}

bool otherHolderOfByte(int fd, off_t offset) {
    // A write lock conflicts with every lock of another description, read locks included.
    struct flock lock = byteAt(F_WRLCK, offset);
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

int lockByteOnce(int fd, int command, short type, off_t offset) {
    struct flock lock = byteAt(type, offset);
    return ::fcntl(fd, command, &lock);
}

}  // namespace win32::posix
