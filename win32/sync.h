// Named mutex objects and sleeping.
#pragma once

#include "win32/types.h"

namespace win32 {

struct SECURITY_ATTRIBUTES;

// Creates the named mutex or opens the existing one; GetLastError() is ERROR_ALREADY_EXISTS
// (183) when it existed, 0 when it is new. A null or empty name makes an unnamed mutex.
// The object exists while any handle to it is open, in any process; close with CloseHandle.
//
// On POSIX the handle stands for the object's existence only: initialOwner and the
// attributes are not consulted, and the handle is never inherited by started programs.
// A name holding '/' fails with ERROR_INVALID_NAME; an object folder that is not the
// user's own private folder fails with ERROR_ACCESS_DENIED.
HANDLE CreateMutexA(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, const char* name);

void Sleep(DWORD milliseconds);

}  // namespace win32
