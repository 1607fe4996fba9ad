// The strict conversions of names, which refuse unpaired surrogates and ill-formed UTF-8.
#include "filesystem/strict_utf.h"

#include <utf8.h>

#include <gtest/gtest.h>

namespace veltrane::filesystem {
namespace {

// Pins down both strict conversions with fixed byte strings: well-formed text converts in each
// direction, a surrogate pair included, and ill-formed input makes utf8cpp throw.
TEST(StrictUtf, ConvertsWellFormedText) {
    EXPECT_EQ(to_utf8_strict(u"ä€𝄞"), "\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E");
    EXPECT_EQ(to_utf16_strict("\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E"), u"ä€𝄞");
    EXPECT_EQ(to_utf16_strict(to_utf8_strict(u"C:\\x y\\")), u"C:\\x y\\");
}

TEST(StrictUtf, RejectsUnpairedSurrogates) {
    EXPECT_THROW(to_utf8_strict(std::u16string{u'a', 0xD800}), utf8::invalid_utf16);
    EXPECT_THROW(to_utf8_strict(std::u16string{0xD800, u'a'}), utf8::invalid_utf16);
    EXPECT_THROW(to_utf8_strict(std::u16string{0xDC00}), utf8::invalid_utf16);
}

TEST(StrictUtf, RejectsIllFormedUtf8) {
    // The exception type tells the kind of damage. These first three break the byte pattern
    // itself, the third being an overlong form of '/'.
    EXPECT_THROW(to_utf16_strict("\x80"), utf8::invalid_utf8);
    EXPECT_THROW(to_utf16_strict("\xC3x"), utf8::invalid_utf8);
    EXPECT_THROW(to_utf16_strict("\xC0\xAF"), utf8::invalid_utf8);
    // E2 announces three bytes, but the input ends after two.
    EXPECT_THROW(to_utf16_strict("a\xE2\x82"), utf8::not_enough_room);
    // The pattern is right here, but it decodes to the surrogate U+D800.
    EXPECT_THROW(to_utf16_strict("\xED\xA0\x80"), utf8::invalid_code_point);
    // This decodes to U+110000, one past the last code point.
    EXPECT_THROW(to_utf16_strict("\xF4\x90\x80\x80"), utf8::invalid_code_point);
}

}  // namespace
}  // namespace veltrane::filesystem
