// Copying an open file's bytes, permission bits and times into another open file: what
// CopyFileW does and what MoveFileExW does across file systems.
#pragma once

#include <sys/stat.h>

namespace win32::posix {

// Copies every byte of input, from its current offset to its end, into output, then gives
// output sourceStatus's permission bits and times. Returns 0, or the errno of the step that
// failed.
int copyContents(int input, int output, const struct stat& sourceStatus);

}  // namespace win32::posix
