// Hexadecimal text for keys and ciphertexts. Digits are converted with arithmetic rather than
// tables or branches on their value, since they may spell a secret key.
#include <hydrogen.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The lowercase digit of a nibble: '0' + n, plus the gap up to 'a' when n > 9.
char digitOf(unsigned nibble) {
    const unsigned aboveNine = ((9u - nibble) >> 8) & 0xff;
    return static_cast<char>('0' + nibble + (aboveNine & ('a' - '0' - 10)));
}

// The value of a digit of either case in the low bits, and in bit 8 whether c is a digit.
unsigned valueOf(unsigned char c) {
    const unsigned decimal = c ^ 0x30u;                    // '0'..'9' -> 0..9
    const unsigned isDecimal = ((decimal - 10u) >> 8) & 1;  // decimal < 10
    const unsigned letter = (c | 0x20u) - ('a' - 10u);     // 'a'..'f', 'A'..'F' -> 10..15
    const unsigned isLetter = (((letter - 10u) ^ (letter - 16u)) >> 8) & 1;  // 10 <= letter < 16
    const unsigned value = (decimal & (0u - isDecimal)) | (letter & (0u - isLetter));
    return (value & 0xf) | ((isDecimal | isLetter) << 8);
}

}  // namespace

char* hydro_bin2hex(char* hex, size_t hex_maxlen, const uint8_t* bin, size_t bin_len) {
    if (bin_len >= SIZE_MAX / 2 || hex_maxlen <= 2 * bin_len) std::abort();
    for (size_t i = 0; i < bin_len; ++i) {
        hex[2 * i] = digitOf(bin[i] >> 4);
        hex[2 * i + 1] = digitOf(bin[i] & 0xfu);
    }
    hex[2 * bin_len] = '\0';
    return hex;
}

int hydro_hex2bin(uint8_t* bin, size_t bin_maxlen, const char* hex, size_t hex_len,
                  const char* ignore, const char** hex_end_p) {
    size_t written = 0;
    size_t pos = 0;
    bool highNibbleRead = false;
    unsigned highNibble = 0;
    int result = 0;
    for (; pos < hex_len; ++pos) {
        const unsigned char c = static_cast<unsigned char>(hex[pos]);
        const unsigned digit = valueOf(c);
        if ((digit >> 8) == 0) {
            if (ignore != nullptr && !highNibbleRead && c != '\0' && std::strchr(ignore, c) != nullptr) continue;
            break;
        }
        if (written >= bin_maxlen) {
            errno = ERANGE;
            result = -1;
            break;
        }
        if (highNibbleRead) {
            bin[written++] = static_cast<uint8_t>(highNibble << 4 | (digit & 0xf));
        } else {
            highNibble = digit & 0xf;
        }
        highNibbleRead = !highNibbleRead;
    }
    if (highNibbleRead) {
        // The lone digit is not consumed.
        --pos;
        errno = EINVAL;
        result = -1;
    }
    if (hex_end_p != nullptr) {
        *hex_end_p = hex + pos;
    } else if (pos != hex_len) {
        errno = EINVAL;
        result = -1;
    }
    return result == 0 ? static_cast<int>(written) : result;
}
