// Validating UTF-16 <-> UTF-8 conversions for paths: the whole text or an exception.
//
// to_utf8_strict throws utf8::invalid_utf16 for an unpaired surrogate. to_utf16_strict throws
// utf8::invalid_utf8 (bad lead byte, missing continuation, overlong form),
// utf8::not_enough_room (sequence cut off by the end) or utf8::invalid_code_point
// (a surrogate or a value above U+10FFFF).
#pragma once

#include <string>
#include <string_view>

namespace veltrane::filesystem {

std::string to_utf8_strict(std::u16string_view text);
std::u16string to_utf16_strict(std::string_view text);

}  // namespace veltrane::filesystem
