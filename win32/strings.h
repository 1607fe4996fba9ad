// Comparing names as Windows does.
#pragma once

#include "win32/types.h"

namespace win32 {

constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

// Compares two UTF-16 texts unit by unit (a length of -1: up to the terminating null), with
// ignoreCase each unit upper-cased first, as file names are compared. 0 with the last error
// set on failure.
//
// On POSIX the upper case of a unit is that of the C.UTF-8 locale (simple case mapping, as
// Windows' table); units of a surrogate pair are compared as they are, as on Windows.
int CompareStringOrdinal(const char16_t* string1, int count1, const char16_t* string2, int count2, BOOL ignoreCase);

}  // namespace win32
