// Windows's protocol for text returned in the caller's buffer.
#pragma once

#include <algorithm>
#include <string_view>

#include "win32/types.h"

namespace win32::posix {

// Copies text and a terminator into buffer and returns the count without the terminator;
// when buffer cannot hold both, leaves it alone and returns the length needed, terminator
// included.
inline DWORD copyToBuffer(std::u16string_view text, DWORD bufferLength, char16_t* buffer) {
    const auto needed = static_cast<DWORD>(text.size() + 1);
    if (buffer == nullptr || bufferLength < needed) return needed;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    return needed - 1;
}

}  // namespace win32::posix
