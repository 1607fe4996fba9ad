// Bounded, non-validating UTF-16 <-> UTF-8 conversion.
#include "veltrane/common/Utf.h"

namespace veltrane {
namespace {

// Converts between UTF-16 and UTF-8 one code point at a time: each public function decodes a code
// point from its input and hands it to the append helper for the other encoding. Malformed text is
// not reported to the caller. to_utf16 puts U+FFFD where it cannot decode, while to_utf8 encodes a
// lone surrogate like any other unit.
constexpr char32_t kReplacement = 0xFFFD;

bool isLeadSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isTrailSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // U+1F600 leaves 0xF600 here; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
        // 0x200, give 0xDE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

}  // namespace

std::string to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (isLeadSurrogate(text[i]) && i + 1 < text.size() && isTrailSurrogate(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        // A surrogate without its partner goes through as three bytes, so 0xD800 becomes ED A0 80.
        appendUtf8(out, cp);
    }
    return out;
}

std::u16string to_utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        char32_t cp;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
            cp = lead & 0x07;
        } else {
            // A stray continuation byte, or one from 0xF8 up, costs one replacement, and decoding
            // resumes at the next byte.
            out += static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text gives one replacement for all that is left;
        // reading on would pass the end.
        if (length > text.size() - i) {
            out += static_cast<char16_t>(kReplacement);
            break;
        }
        for (std::size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // Four-byte forms can reach past Unicode's range: F4 90 80 80 decodes to 0x110000 and is
        // replaced.
        appendUtf16(out, cp > 0x10FFFF ? kReplacement : cp);
        i += length;
    }
    return out;
}

}  // namespace veltrane
