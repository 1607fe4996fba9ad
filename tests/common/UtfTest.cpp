// UTF-8 and UTF-16 conversions: round trips, unpaired surrogates, ill-formed input, random units.
#include "veltrane/common/Utf.h"

#include <memory>
#include <random>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(Utf, WellFormedTextRoundTrips) {
    const std::u16string wide = u"ä€𝄞 plain\n";
    const std::string narrow = "\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E plain\n";
    EXPECT_EQ(to_utf8(wide), narrow);
    EXPECT_EQ(to_utf16(narrow), wide);
    EXPECT_EQ(to_utf8(u""), "");
    EXPECT_EQ(to_utf16(""), u"");
}

TEST(Utf, UnpairedSurrogatesKeepTheirValue) {
    const std::u16string lone = {u'a', 0xD834, u'b', 0xDD1E};
    const std::string narrow = to_utf8(lone);
    EXPECT_EQ(narrow, "a\xED\xA0\xB4" "b\xED\xB4\x9E");
    EXPECT_EQ(to_utf16(narrow), lone);
}

TEST(Utf, IllFormedUtf8BecomesReplacementCharacters) {
    struct Case { std::string in; std::u16string out; };
    const Case cases[] = {
        {"\x80x", u"\uFFFDx"},              // stray continuation byte
        {"\xFFx", u"\uFFFDx"},              // byte that never starts a sequence
        {"a\xE2\x82", u"a\uFFFD"},          // cut off by the end
        {"\xF4\x90\x80\x80", u"\uFFFD"},    // above U+10FFFF
        {"\xC0\xAF", u"/"},                 // overlong forms pass as their value
    };
    for (const Case& c : cases) EXPECT_EQ(to_utf16(c.in), c.out) << c.in;
}

// Each input sits at the very end of its own heap block, so a read past it is caught by
// AddressSanitizer on the sanitizer build.
TEST(Utf, NeverReadsPastTheEnd) {
    const std::u16string wideTails[] = {{0xD800}, {u'x', 0xDBFF}, {0xDC00}};
    for (const std::u16string& tail : wideTails) {
        auto block = std::make_unique<char16_t[]>(tail.size());
        std::copy(tail.begin(), tail.end(), block.get());
        EXPECT_FALSE(to_utf8(std::u16string_view(block.get(), tail.size())).empty());
    }
    const std::string narrowTails[] = {"\xC3", "\xE2\x82", "\xF0\x9D\x84", "ab\xF0"};
    for (const std::string& tail : narrowTails) {
        auto block = std::make_unique<char[]>(tail.size());
        std::copy(tail.begin(), tail.end(), block.get());
        EXPECT_EQ(to_utf16(std::string_view(block.get(), tail.size())).back(), u'\uFFFD');
    }
}

TEST(Utf, RandomUnitsNeverFail) {
    std::mt19937 random(20261220);
    for (int round = 0; round < 2000; ++round) {
        std::size_t length = random() % 12;
        auto wide = std::make_unique<char16_t[]>(length);
        auto narrow = std::make_unique<char[]>(length);
        for (std::size_t i = 0; i < length; ++i) {
            wide[i] = static_cast<char16_t>(random() % 2 ? 0xD800 + random() % 0x800 : random());
            narrow[i] = static_cast<char>(random());
        }
        const std::u16string_view w(wide.get(), length);
        EXPECT_EQ(to_utf16(to_utf8(w)), w);
        (void)to_utf16(std::string_view(narrow.get(), length));
    }
}

}  // namespace
}  // namespace veltrane
