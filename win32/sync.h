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

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Waits until the object is signalled (a process: it has ended) or the time is up
// (WAIT_TIMEOUT); WAIT_FAILED with the last error set when the handle cannot be waited on.
//
// On POSIX only process handles (OpenProcess) can be waited on, and only with a timeout of 0.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

}  // namespace win32
