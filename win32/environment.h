// This process's environment variables, in UTF-16 on both builds.
#pragma once

#include "win32/types.h"

namespace win32 {

constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;

// Copies the value of the variable name into buffer (size units, the terminating null
// included) and returns its length without the null. When buffer is too small it returns
// the size needed, the null included, and leaves buffer undefined. A variable that is not
// set returns 0 with ERROR_ENVVAR_NOT_FOUND; a set but empty one returns 0 with the last
// error unchanged, so a caller who needs to tell them apart clears it first.
//
// On POSIX the name is matched exactly (Windows ignores case), and the value's bytes are
// read as UTF-8, each ill-formed byte becoming U+FFFD.
DWORD GetEnvironmentVariableW(const char16_t* name, char16_t* buffer, DWORD size);

}  // namespace win32
