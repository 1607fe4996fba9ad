// The C runtime's low-level file calls: files created exclusively and readable by their
// owner alone, and standard streams switched to binary.
#pragma once

#include "win32/scoped_handle.h"

namespace win32 {

constexpr int _O_BINARY = 0x8000;
constexpr int _O_WRONLY = 0x0001;
constexpr int _O_CREAT = 0x0100;
constexpr int _O_EXCL = 0x0400;

constexpr int _S_IWRITE = 0x0080;
constexpr int _S_IREAD = 0x0100;

// errno after a failure uses the Windows runtime numbering, as the file streams' does.

// Opens fileName for writing (_O_WRONLY, with _O_CREAT, _O_EXCL and _O_BINARY). A new file
// gets the permissions of mode: on POSIX, _S_IREAD and _S_IWRITE are the owner's read and
// write bits and nobody else gets any. Returns a descriptor, or -1 with errno set (EEXIST 17
// when _O_EXCL finds the file there).
int _wopen(const char16_t* fileName, int flags, int mode);
// Returns the number of bytes written, or -1.
int _write(int fd, const void* buffer, unsigned int count);
int _close(int fd);

// Switches fd to binary mode (_O_BINARY): no line-ending translation, no end-of-file
// character. Returns the previous mode, or -1. POSIX has binary mode only.
int _setmode(int fd, int mode);

// A descriptor from _wopen.
struct DescriptorTraits {
    using handle_type = int;
    static int invalid() { return -1; }
    static void close(int fd) { win32::_close(fd); }
};
using Descriptor = ScopedHandle<DescriptorTraits>;

}  // namespace win32
