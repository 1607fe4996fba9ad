// Kernel handles.
#pragma once

#include "win32/types.h"

namespace win32 {

BOOL CloseHandle(HANDLE handle);

}  // namespace win32
