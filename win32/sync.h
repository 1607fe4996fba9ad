// Named mutex objects and sleeping.
#pragma once

#include "win32/types.h"

namespace win32 {

struct SECURITY_ATTRIBUTES;

// Creates the named mutex or opens the existing one; GetLastError() is ERROR_ALREADY_EXISTS
// (183) when it existed, 0 when it is new.
HANDLE CreateMutexA(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, const char* name);
void Sleep(DWORD milliseconds);

}  // namespace win32
