// CloseHandle releases whatever kernel-object stand-in the handle owns.
#include "win32/handles.h"

#include "win32/errors.h"
#include "win32/posix/kernel_object.h"

namespace win32 {

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete static_cast<posix::KernelObject*>(handle);
    return TRUE;
}

}  // namespace win32
