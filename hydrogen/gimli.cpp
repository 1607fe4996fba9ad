// Gimli (Bernstein et al., CHES 2017), all 24 rounds, on a byte state of any endianness.
#include "hydrogen/gimli.h"

#include <utility>

namespace hydrogen {
namespace {

// Permutes a 48-byte state in place: the tag enters the last byte, then twelve words are loaded,
// run through the rounds and stored back. Assembling words byte by byte keeps the result
// independent of the host's byte order. gimliPad only sets marks in the state; a later gimli call
// has to spread them.
std::uint32_t rotateLeft(std::uint32_t x, int bits) { return (x << bits) | (x >> (32 - bits)); }

std::uint32_t loadWord(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void storeWord(std::uint8_t* p, std::uint32_t w) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(w >> (8 * i));
}

}  // namespace

void gimli(std::uint8_t state[kGimliStateBytes], std::uint8_t tag) {
    state[kGimliStateBytes - 1] ^= tag;

    // s[4 * row + column]
    std::uint32_t s[12];
    for (int i = 0; i < 12; ++i) s[i] = loadWord(state + 4 * i);

    for (std::uint32_t round = 24; round > 0; --round) {
        for (int column = 0; column < 4; ++column) {
            const std::uint32_t x = rotateLeft(s[column], 24);
            const std::uint32_t y = rotateLeft(s[4 + column], 9);
            const std::uint32_t z = s[8 + column];
            s[8 + column] = x ^ (z << 1) ^ ((y & z) << 2);
            s[4 + column] = y ^ x ^ ((x | z) << 1);
            s[column] = z ^ y ^ ((x & y) << 3);
        }
        // The step above mixes each column by itself, so these swaps in the top row are what link
        // the columns. Round 24 uses 0x9e377900 ^ 0x18 = 0x9e377918.
        if (round % 4 == 0) {
            std::swap(s[0], s[1]);
            std::swap(s[2], s[3]);
            s[0] ^= 0x9e377900u ^ round;
        } else if (round % 4 == 2) {
            std::swap(s[0], s[2]);
            std::swap(s[1], s[3]);
        }
    }

    for (int i = 0; i < 12; ++i) storeWord(state + 4 * i, s[i]);
}

void gimliPad(std::uint8_t state[kGimliStateBytes], std::size_t pos, PaddingDomain domain) {
    // aead gives 0x01 and xof 2 * 15 + 1 = 0x1f. pos must stay below kGimliRateBytes; at 15 both
    // marks share a byte, and XOR keeps both: 0x1f ^ 0x80 = 0x9f.
    state[pos] ^= static_cast<std::uint8_t>(2 * static_cast<unsigned>(domain) + 1);
    state[kGimliRateBytes - 1] ^= 0x80;
}

}  // namespace hydrogen
