// Names compared as Windows compares them: unit by unit, case folded by the upper case.
#include <gtest/gtest.h>

#include "win32/strings.h"

namespace win32 {
namespace {

TEST(CompareStringOrdinal, FoldsCaseOnlyWhenAsked) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        BOOL ignoreCase;
        int result;
    };
    for (const Case& c : {
             Case{u"launcher.exe", u"LAUNCHER.EXE", TRUE, CSTR_EQUAL},
             Case{u"launcher.exe", u"LAUNCHER.EXE", FALSE, CSTR_GREATER_THAN},
             Case{u"l\u00e4\u20ac\u0436", u"L\u00c4\u20ac\u0416", TRUE, CSTR_EQUAL},
             Case{u"a", u"b", TRUE, CSTR_LESS_THAN},
             Case{u"ab", u"a", TRUE, CSTR_GREATER_THAN},
             Case{u"\U0001D11E", u"\U0001D11E", TRUE, CSTR_EQUAL},
             // A surrogate pair is no letter: its lower-case form stays different.
             Case{u"\U00010428", u"\U00010400", TRUE, CSTR_GREATER_THAN},
             // Folded by the upper case: a letter is compared as its capital, so it comes
             // before '_' (0x5F), which lies between the capitals and the small letters, and
             // the Kelvin sign, a capital of its own, is no 'k'.
             Case{u"a", u"_", TRUE, CSTR_LESS_THAN},
             Case{u"_", u"A", TRUE, CSTR_GREATER_THAN},
             Case{u"\u212a", u"k", TRUE, CSTR_GREATER_THAN},
         }) {
        EXPECT_EQ(CompareStringOrdinal(c.a, -1, c.b, -1, c.ignoreCase), c.result);
    }
    EXPECT_EQ(CompareStringOrdinal(u"abcd", 2, u"ABxx", 2, TRUE), CSTR_EQUAL);
    // A count of 0 is an empty text; only a negative count reads up to the terminator.
    EXPECT_EQ(CompareStringOrdinal(u"abc", 0, u"xyz", 0, TRUE), CSTR_EQUAL);
    EXPECT_EQ(CompareStringOrdinal(u"abc", 0, u"abc", -1, FALSE), CSTR_LESS_THAN);
    EXPECT_EQ(CompareStringOrdinal(u"abc", -1, u"abc", 0, TRUE), CSTR_GREATER_THAN);
}

}  // namespace
}  // namespace win32
