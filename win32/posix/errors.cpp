// The thread's last error, kept per thread as Windows does.
#include "win32/errors.h"

namespace win32 {
namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD errorCode) { lastError = errorCode; }

}  // namespace win32
