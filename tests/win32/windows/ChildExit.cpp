// Waiting for a started program on Windows: its process handle, signalled when it ends.
#include "tests/win32/ChildExit.h"

#include "win32/windows/windows_sdk.h"

namespace win32::testing {

DWORD waitForExit(const PROCESS_INFORMATION& started) {
    ::DWORD code = 0xFFFFFFFF;
    if (::WaitForSingleObject(started.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(started.hProcess, &code)) {
        return 0xFFFFFFFF;
    }
    return code;
}

}  // namespace win32::testing
