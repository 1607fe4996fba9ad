// The runtime's low-level file calls, straight from the C runtime.
#include "win32/lowio.h"

#include "win32/windows/windows_sdk.h"

#include <fcntl.h>
#include <io.h>

namespace win32 {

int _wopen(const char16_t* fileName, int flags, int mode) { return ::_wopen(as_wcstr(fileName), flags, mode); }
int _write(int fd, const void* buffer, unsigned int count) { return ::_write(fd, buffer, count); }
int _close(int fd) { return ::_close(fd); }
int _setmode(int fd, int mode) { return ::_setmode(fd, mode); }

}  // namespace win32
