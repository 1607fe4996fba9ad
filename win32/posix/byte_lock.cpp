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

int otherLockOfByte(int fd, off_t offset, struct flock& lock) {
    // A write lock conflicts with every lock of another description, read locks included.
    lock = byteAt(F_WRLCK, offset);
    return ::fcntl(fd, F_OFD_GETLK, &lock);
}

bool otherHolderOfByte(int fd, off_t offset) {
    struct flock lock {};
    return otherLockOfByte(fd, offset, lock) == 0 && lock.l_type != F_UNLCK;
}

int lockByteOnce(int fd, int command, short type, off_t offset) {
    struct flock lock = byteAt(type, offset);
    return ::fcntl(fd, command, &lock);
}

}  // namespace win32::posix
