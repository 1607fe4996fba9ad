// Starting a POSIX program the way Windows starts a process: at once, without waiting,
// with default signal handling, and knowing straight away whether it could be started.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace win32::posix {

// Starts program with arguments (argv[0] included) and this process's environment; with
// searchPath a program name without '/' is looked up on PATH. Without inheritDescriptors
// the program gets only the standard input, output and error. Returns 0 and the child's
// pid in pid, or the errno of the failed start, exec failures included.
int startProgram(const std::string& program, const std::vector<std::string>& arguments, bool searchPath,
                 bool inheritDescriptors, pid_t& pid);

}  // namespace win32::posix
