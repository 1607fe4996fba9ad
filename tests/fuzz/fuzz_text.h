// UTF-16 text from fuzzer bytes, dense in the units the parsers care about. A byte below
// 0x80 is that ASCII unit; 0x80 to 0xFE pick one of a few units beyond ASCII (surrogates
// of both halves, look-alike separators, a BOM); 0xFF takes the next two bytes as any unit,
// little-endian. So single-byte mutations reach quotes, slashes and ill-formed UTF-16 alike.
// Also what the fuzzers ask of such text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace veltrane::fuzz {

inline std::u16string unitsFromBytes(const std::uint8_t* data, std::size_t size) {
    static constexpr char16_t beyondAscii[] = {
        0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD834, 0xDD1E, 0x00A0, 0x00E4, 0x20AC,
        0x2215, 0xFF0F, 0xFF3C, 0x3000, 0x2028, 0xFEFF, 0xFFFD, 0xFFFF, 0x0130,
    };
    std::u16string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b < 0x80) {
            text += static_cast<char16_t>(b);
        } else if (b < 0xFF) {
            text += beyondAscii[(b - 0x80) % std::size(beyondAscii)];
        } else if (i + 2 < size) {
            text += static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8));
            i += 2;
        } else {
            break;
        }
    }
    return text;
}

// Whether text is well-formed UTF-16: every surrogate in a pair, high then low.
inline bool isWellFormed(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) return false;
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

// A copy of text in a heap block of exactly its length, with a terminating NUL only when
// asked for, so that AddressSanitizer catches a read past the end (std::u16string's spare
// capacity and its own terminator would hide it).
class ExactText {
public:
    enum Ending { unterminated, terminated };
    ExactText(std::u16string_view text, Ending ending)
        : size_(text.size()), units_(new char16_t[text.size() + (ending == terminated ? 1 : 0)]) {
        text.copy(units_.get(), size_);
        if (ending == terminated) units_[size_] = u'\0';
    }
    std::u16string_view view() const { return {units_.get(), size_}; }
    char16_t* data() { return units_.get(); }

private:
    std::size_t size_;
    std::unique_ptr<char16_t[]> units_;
};

}  // namespace veltrane::fuzz
