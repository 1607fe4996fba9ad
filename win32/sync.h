// Named mutex objects, waiting, sleeping and the tick count.
#pragma once

#include "win32/types.h"

namespace win32 {

struct SECURITY_ATTRIBUTES;

// Creates the named mutex or opens the existing one; GetLastError() is ERROR_ALREADY_EXISTS
// (183) when it existed, 0 when it is new. A null or empty name makes an unnamed mutex.
// The object exists while any handle to it is open, in any process; close with CloseHandle.
// With initialOwner, the creator of a new mutex owns it (see WaitForSingleObject).
//
// On POSIX the handle stands for the object's existence; the attributes are not consulted,
// and the handle is never inherited by started programs. A name holding '/' fails with
// ERROR_INVALID_NAME; an object folder that is not the user's own private folder fails with
// ERROR_ACCESS_DENIED.
HANDLE CreateMutexA(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, const char* name);

// Gives up one ownership of the mutex taken by creating it or waiting on it; FALSE with
// ERROR_NOT_OWNER when the caller does not own it.
BOOL ReleaseMutex(HANDLE mutex);

void Sleep(DWORD milliseconds);

// Milliseconds since an arbitrary start, counted steadily whatever the wall clock does.
unsigned long long GetTickCount64();

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Waits until the object is signalled or the time is up (WAIT_TIMEOUT); WAIT_FAILED with the
// last error set when the handle cannot be waited on. A process is signalled once it has
// ended. A mutex is signalled while nobody owns it, and a wait that returns WAIT_OBJECT_0
// takes ownership (per thread, counted: release each with ReleaseMutex); WAIT_ABANDONED
// says that the owner's thread ended without releasing it, and takes ownership too.
//
// On POSIX processes are waited on with a timeout of 0 only. A mutex has no owner of its
// own there: every other handle of it that is not waiting too counts as one, so a wait
// returns WAIT_OBJECT_0 once the waiter's handle is the object's only holder (the others
// closed, or their processes ended) and never answers WAIT_ABANDONED. The calling thread's SIGRTMIN cuts a timed wait
// short at its end; its own disposition of that signal is put back afterwards.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

}  // namespace win32
