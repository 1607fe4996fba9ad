// A failing call's last words in one expression: the error that Windows would leave (the
// last error, or errno in the Windows runtime's numbering) and the call's failure value.
#pragma once

#include <cerrno>

#include "win32/errors.h"
#include "win32/types.h"

namespace win32::posix {

// Sets the last error and returns failure (FALSE unless the call fails with another value,
// such as INVALID_HANDLE_VALUE or 0).
template <typename T = BOOL>
T failWith(DWORD error, T failure = FALSE) {
    SetLastError(error);
    return failure;
}

// Sets errno, already in the Windows runtime's numbering, and returns failure.
template <typename T>
T failWithErrno(int runtimeErrno, T failure) {
    errno = runtimeErrno;
    return failure;
}

}  // namespace win32::posix
