// Ordinal comparison of names, straight from kernel32.
#include "win32/strings.h"

#include "win32/windows/windows_sdk.h"

namespace win32 {

int CompareStringOrdinal(const char16_t* string1, int count1, const char16_t* string2, int count2, BOOL ignoreCase) {
    return ::CompareStringOrdinal(as_wcstr(string1), count1, as_wcstr(string2), count2, ignoreCase);
}

}  // namespace win32
