// Starting a POSIX program the way Windows starts a process: at once, without waiting,
// with default signal handling, and knowing straight away whether it could be started.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace win32::posix {

// How far the program is set apart from this process: not at all, in a process group of
// its own (signals to this process's group do not reach it), or in a session of its own
// (a group of its own, and no controlling terminal).
enum class Separation { None, ProcessGroup, Session };

// Starts program with arguments (argv[0] included) and this process's environment; with
// searchPath a program name without '/' is looked up on PATH. Without inheritDescriptors
// the program gets only the standard input, output and error. Returns 0 and the child's
// pid in pid, or the errno of the failed start, exec failures included.
int startProgram(const std::string& program, const std::vector<std::string>& arguments, bool searchPath,
                 bool inheritDescriptors, pid_t& pid, Separation separation = Separation::None);

}  // namespace win32::posix
