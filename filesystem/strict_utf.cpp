// The strict conversions are utfcpp's checked ones.
#include "filesystem/strict_utf.h"

#include <iterator>

#include <utf8.h>

namespace veltrane::filesystem {

// Both conversions hand the whole text to utfcpp, which throws at the first invalid sequence, so a
// caller gets the complete result or none; empty text gives an empty string.
std::string to_utf8_strict(std::u16string_view text) {
    std::string out;
    utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

std::u16string to_utf16_strict(std::string_view text) {
    std::u16string out;
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(out));
    return out;
}

}  // namespace veltrane::filesystem
