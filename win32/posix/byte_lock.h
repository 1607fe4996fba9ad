// One byte of a file locked, unlocked or tested through open-file-description locks: the
// lock belongs to the open file description, goes when its last descriptor closes, and dies
// with its process.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

namespace win32::posix {

// fcntl(fd, command, ...) on the byte at offset with lock type type (F_RDLCK, F_WRLCK or
// F_UNLCK), where command is F_OFD_SETLK or F_OFD_SETLKW; retried when a signal interrupts
// it. Returns 0, or -1 with errno set.
int lockByte(int fd, int command, short type, off_t offset);

// One lock of a description other than fd's on the byte at offset, in lock (F_OFD_GETLK):
// its type is F_UNLCK where there is none. Returns 0, or -1 with errno set.
int otherLockOfByte(int fd, off_t offset, struct flock& lock);

// Whether a description other than fd's holds a lock on the byte at offset (F_OFD_GETLK).
// A failed query answers false.
bool otherHolderOfByte(int fd, off_t offset);

// lockByte once: a signal handled meanwhile ends a waiting request with EINTR.
int lockByteOnce(int fd, int command, short type, off_t offset);

}  // namespace win32::posix
