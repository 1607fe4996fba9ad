// Non-validating conversions between UTF-16 and UTF-8, for log text and message text.
//
// Both never throw and never read past the end of their input. Well-formed input converts
// code point by code point. Ill-formed input still gives a defined result:
//  - to_utf8: an unpaired surrogate is written as the three-byte form of its own value, so
//    that to_utf16 gives it back unchanged.
//  - to_utf16: a byte that cannot start a sequence, a sequence cut off by the end of the
//    text and a sequence whose value lies above U+10FFFF each become U+FFFD. Continuation
//    bytes are not checked, so overlong forms and encoded surrogates pass as their value.
// For text to show or log, a path's too; the tree's own file calls use the strict conversions.
#pragma once

#include <string>
#include <string_view>

namespace veltrane {

std::string to_utf8(std::u16string_view text);
std::u16string to_utf16(std::string_view text);

}  // namespace veltrane
