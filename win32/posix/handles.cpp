// CloseHandle releases whatever kernel-object stand-in the handle owns.
#include "win32/handles.h"

#include "win32/errors.h"
#include "win32/posix/failure.h"
#include "win32/posix/kernel_object.h"

namespace win32 {

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return posix::failWith(ERROR_INVALID_HANDLE);
    delete static_cast<posix::KernelObject*>(handle);
    return TRUE;
}

}  // namespace win32
