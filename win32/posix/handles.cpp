// CloseHandle releases whatever kernel-object stand-in the handle owns; WaitForSingleObject
// asks it to wait.
#include "win32/handles.h"

#include "win32/errors.h"
#include "win32/posix/failure.h"
#include "win32/posix/kernel_object.h"
#include "win32/sync.h"

namespace win32 {

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return posix::failWith(ERROR_INVALID_HANDLE);
    delete static_cast<posix::KernelObject*>(handle);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return posix::failWith(ERROR_INVALID_HANDLE, WAIT_FAILED);
    return static_cast<posix::KernelObject*>(handle)->wait(milliseconds);
}

}  // namespace win32
