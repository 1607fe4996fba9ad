// The thread's last error, straight from kernel32.
#include "win32/errors.h"

#include "win32/windows/windows_sdk.h"

namespace win32 {

DWORD GetLastError() { return ::GetLastError(); }
void SetLastError(DWORD errorCode) { ::SetLastError(errorCode); }

}  // namespace win32
