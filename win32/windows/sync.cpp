// Named mutexes, waiting, sleeping and the tick count, straight from kernel32.
#include "win32/sync.h"

#include "win32/windows/windows_sdk.h"

namespace win32 {

HANDLE CreateMutexA(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, const char* name) {
    return ::CreateMutexA(reinterpret_cast<::SECURITY_ATTRIBUTES*>(attributes), initialOwner, name);
}

BOOL ReleaseMutex(HANDLE mutex) { return ::ReleaseMutex(mutex); }

void Sleep(DWORD milliseconds) { ::Sleep(milliseconds); }

unsigned long long GetTickCount64() { return ::GetTickCount64(); }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) { return ::WaitForSingleObject(handle, milliseconds); }

}  // namespace win32
