// Text the POSIX system hands over as bytes (arguments, file names), in UTF-16.
#pragma once

#include <string>
#include <string_view>

#include <utf8.h>

namespace win32::posix {

// Bytes that are not valid UTF-8 become U+FFFD where they are ill-formed, so no such text
// can stop a conversion.
inline std::u16string utf16FromSystemText(std::string_view bytes) {
    return utf8::utf8to16(utf8::replace_invalid(std::string(bytes)));
}

}  // namespace win32::posix
