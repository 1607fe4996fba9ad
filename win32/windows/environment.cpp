// Environment variables, straight from kernel32.
#include "win32/environment.h"

#include "win32/windows/windows_sdk.h"

namespace win32 {

DWORD GetEnvironmentVariableW(const char16_t* name, char16_t* buffer, DWORD size) {
    return ::GetEnvironmentVariableW(as_wcstr(name), as_writable_wcstr(buffer), size);
}

}  // namespace win32
