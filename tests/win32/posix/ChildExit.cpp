// dwProcessId is the child's pid; reaping it here leaves its process handle nothing to do.
#include "tests/win32/ChildExit.h"

#include <sys/wait.h>

#include <cerrno>

namespace win32::testing {

DWORD waitForExit(const PROCESS_INFORMATION& started) {
    int status = 0;
    while (::waitpid(static_cast<pid_t>(started.dwProcessId), &status, 0) < 0) {
        if (errno != EINTR) return 0xFFFFFFFF;
    }
    return WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : 0xFFFFFFFF;
}

}  // namespace win32::testing
