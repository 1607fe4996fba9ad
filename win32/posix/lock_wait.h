// A byte lock waited for until a deadline, as the waits on named objects need it.
#pragma once

#include <sys/types.h>

#include "win32/types.h"

namespace win32::posix {

// Takes the lock of type type (F_RDLCK or F_WRLCK) on the byte at offset of fd's open file
// description, waiting at most milliseconds for the locks of other descriptions that
// exclude it to go (INFINITE: without end; 0: not at all). Returns 0, or -1 with errno set,
// ETIMEDOUT when the time ran out. A timed wait takes the calling thread's SIGRTMIN for its
// length and puts back what the thread had.
int lockByteWithin(int fd, short type, off_t offset, DWORD milliseconds);

}  // namespace win32::posix
