// X25519 over GF(2^255 - 19) with sixteen 16-bit limbs, so that every product fits 64 bits
// on 32-bit targets as well. No secret decides a branch or a memory index: the ladder swaps
// by masks and the final reduction selects by masks.
#include "hydrogen/x25519.h"

#include <array>

namespace hydrogen {

const std::uint8_t kX25519BasePoint[kX25519Bytes] = {9};

namespace {

// The value sum(limb[i] * 2^(16 i)), taken mod p. Limbs may be negative or exceed 16 bits
// between reductions.
using Field = std::array<std::int64_t, 16>;

constexpr Field kZero{};
constexpr Field kOne{1};
constexpr Field kA24{0xdb41, 1};  // (486662 - 2) / 4 = 121665

// Brings every limb back to 16 bits, folding the carry out of the top as 2^256 = 38 (mod p).
// Relies on >> of a negative number rounding down, as the compilers we build with define it.
void carry(Field& a) {
    for (std::size_t i = 0; i < 16; ++i) {
        const std::int64_t c = a[i] >> 16;
        a[i] -= c * 65536;
        if (i < 15) {
            a[i + 1] += c;
        } else {
            a[0] += 38 * c;
        }
    }
}

Field add(const Field& a, const Field& b) {
    Field r;
    for (std::size_t i = 0; i < 16; ++i) r[i] = a[i] + b[i];
    return r;
}

Field subtract(const Field& a, const Field& b) {
    Field r;
    for (std::size_t i = 0; i < 16; ++i) r[i] = a[i] - b[i];
    return r;
}

Field multiply(const Field& a, const Field& b) {
    std::int64_t t[31] = {};
    for (std::size_t i = 0; i < 16; ++i) {
        for (std::size_t j = 0; j < 16; ++j) t[i + j] += a[i] * b[j];
    }
    Field r;
    for (std::size_t i = 0; i < 15; ++i) r[i] = t[i] + 38 * t[i + 16];
    r[15] = t[15];
    carry(r);
    carry(r);
    return r;
}

Field square(const Field& a) { return multiply(a, a); }

// a^(p - 2) = 1/a; the exponent 2^255 - 21 has every bit set below 255 but bits 4 and 2.
Field invert(const Field& a) {
    Field r = a;
    for (int bit = 253; bit >= 0; --bit) {
        r = square(r);
        if (bit != 4 && bit != 2) r = multiply(r, a);
    }
    return r;
}

// Exchanges a and b when bit is 1, leaves them when it is 0.
void conditionalSwap(Field& a, Field& b, std::int64_t bit) {
    const std::int64_t mask = -bit;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::int64_t x = mask & (a[i] ^ b[i]);
        a[i] ^= x;
        b[i] ^= x;
    }
}

// All 256 bits, bit 255 included.
Field unpack(const std::uint8_t in[kX25519Bytes]) {
    Field r;
    for (std::size_t i = 0; i < 16; ++i) r[i] = in[2 * i] + 256 * std::int64_t{in[2 * i + 1]};
    return r;
}

// The canonical encoding, reduced to 0..p-1.
void pack(std::uint8_t out[kX25519Bytes], const Field& a) {
    Field t = a;
    carry(t);
    carry(t);
    carry(t);
    // Now 0 <= t < 2^256 < 3p: subtract p twice, keeping each difference that did not borrow.
    for (int pass = 0; pass < 2; ++pass) {
        Field m;
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < 16; ++i) {
            const std::int64_t limbOfP = i == 0 ? 0xffed : i == 15 ? 0x7fff : 0xffff;
            m[i] = t[i] - limbOfP - borrow;
            borrow = (m[i] >> 16) & 1;
            m[i] &= 0xffff;
        }
        conditionalSwap(t, m, 1 - borrow);
    }
    for (std::size_t i = 0; i < 16; ++i) {
        out[2 * i] = static_cast<std::uint8_t>(t[i]);
        out[2 * i + 1] = static_cast<std::uint8_t>(t[i] >> 8);
    }
}

}  // namespace

bool x25519(std::uint8_t out[kX25519Bytes], const std::uint8_t scalar[kX25519Bytes],
            const std::uint8_t point[kX25519Bytes]) {
    std::uint8_t k[kX25519Bytes];
    for (std::size_t i = 0; i < kX25519Bytes; ++i) k[i] = scalar[i];
    k[0] &= 0xf8;
    k[31] &= 0x7f;
    k[31] |= 0x40;

    // The Montgomery ladder of RFC 7748 section 5.
    const Field x1 = unpack(point);
    Field x2 = kOne;
    Field z2 = kZero;
    Field x3 = x1;
    Field z3 = kOne;
    std::int64_t swap = 0;
    for (int t = 254; t >= 0; --t) {
        const std::int64_t bit = (k[t / 8] >> (t % 8)) & 1;
        swap ^= bit;
        conditionalSwap(x2, x3, swap);
        conditionalSwap(z2, z3, swap);
        swap = bit;

        const Field a = add(x2, z2);
        const Field aa = square(a);
        const Field b = subtract(x2, z2);
        const Field bb = square(b);
        const Field e = subtract(aa, bb);
        const Field c = add(x3, z3);
        const Field d = subtract(x3, z3);
        const Field da = multiply(d, a);
        const Field cb = multiply(c, b);
        x3 = square(add(da, cb));
        z3 = multiply(x1, square(subtract(da, cb)));
        x2 = multiply(aa, bb);
        z2 = multiply(e, add(aa, multiply(kA24, e)));
    }
    conditionalSwap(x2, x3, swap);
    conditionalSwap(z2, z3, swap);

    pack(out, multiply(x2, invert(z2)));

    unsigned bits = 0;
    for (std::size_t i = 0; i < kX25519Bytes; ++i) bits |= out[i];
    // 1 when every byte is zero, computed without a branch on the bytes.
    const unsigned allZero = ((bits - 1) >> 8) & 1;
    return allZero == 0;
}

}  // namespace hydrogen
