// Kernel handles, straight from kernel32.
#include "win32/handles.h"

#include "win32/windows/windows_sdk.h"

namespace win32 {

BOOL CloseHandle(HANDLE handle) { return ::CloseHandle(handle); }

}  // namespace win32
