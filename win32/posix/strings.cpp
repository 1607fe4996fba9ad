// CompareStringOrdinal: UTF-16 units compared one by one, upper-cased by the C.UTF-8 locale's
// simple mapping when case is ignored.
#include "win32/strings.h"

#include <locale.h>
#include <wctype.h>

#include <string_view>

#include "win32/errors.h"
#include "win32/posix/failure.h"

namespace win32 {
namespace {

// The C.UTF-8 locale, made once and kept for the life of the process.
locale_t unicodeLocale() {
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return locale;
}

char16_t upperCase(char16_t unit) {
    // Surrogates are halves of characters that Windows' table leaves alone.
    if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
    const locale_t locale = unicodeLocale();
    const wint_t upper = locale != nullptr ? ::towupper_l(unit, locale) : ::towupper(unit);
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
}

std::u16string_view textOf(const char16_t* string, int count) {
    return count < 0 ? std::u16string_view(string) : std::u16string_view(string, static_cast<std::size_t>(count));
}

}  // namespace

int CompareStringOrdinal(const char16_t* string1, int count1, const char16_t* string2, int count2, BOOL ignoreCase) {
    if (string1 == nullptr || string2 == nullptr) return posix::failWith(ERROR_INVALID_PARAMETER, 0);
    const std::u16string_view a = textOf(string1, count1);
    const std::u16string_view b = textOf(string2, count2);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const char16_t x = ignoreCase != FALSE ? upperCase(a[i]) : a[i];
        const char16_t y = ignoreCase != FALSE ? upperCase(b[i]) : b[i];
        if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    if (a.size() == b.size()) return CSTR_EQUAL;
    return a.size() < b.size() ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

}  // namespace win32
