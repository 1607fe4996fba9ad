// Whether a file is the program of a running process, as the kernel tells it.
#pragma once

#include <string>

namespace win32::posix {

// Whether the regular file at path (a link is not followed) is being executed: the kernel
// refuses to open such a file for writing (ETXTBSY). Only a file with an execute bit is
// asked, with a write open closed at once; a file this process may not write cannot be
// asked and answers false.
bool isRunningProgram(const std::string& path);

}  // namespace win32::posix
