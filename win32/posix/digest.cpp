// SHA-1 and SHA-256 (FIPS 180-4) of our own: the POSIX build has no system library to ask,
// and the tests check them against the standard's vectors and against the system's answer
// on Windows. Both take 64-byte blocks, padded alike, and give big-endian words.
#include "win32/digest.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace win32 {
namespace {

constexpr std::array<std::uint32_t, 64> kSha256Rounds = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
constexpr std::array<std::uint32_t, 8> kSha256Start = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
constexpr std::array<std::uint32_t, 8> kSha1Start = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

constexpr std::size_t kBlock = 64;

constexpr std::uint32_t rotateRight(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
constexpr std::uint32_t rotateLeft(std::uint32_t x, int n) { return rotateRight(x, 32 - n); }

void sha256Block(std::array<std::uint32_t, 8>& hash, const std::uint32_t (&block)[16]) {
    std::uint32_t w[64];
    std::copy(block, block + 16, w);
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::array<std::uint32_t, 8> v = hash;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotateRight(v[4], 6) ^ rotateRight(v[4], 11) ^ rotateRight(v[4], 25);
        const std::uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const std::uint32_t t1 = v[7] + s1 + choice + kSha256Rounds[static_cast<std::size_t>(i)] + w[i];
        const std::uint32_t s0 = rotateRight(v[0], 2) ^ rotateRight(v[0], 13) ^ rotateRight(v[0], 22);
        const std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        v = {t1 + s0 + majority, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (std::size_t i = 0; i < 8; ++i) hash[i] += v[i];
}

void sha1Block(std::array<std::uint32_t, 8>& hash, const std::uint32_t (&block)[16]) {
    std::uint32_t w[80];
    std::copy(block, block + 16, w);
    for (int i = 16; i < 80; ++i) w[i] = rotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = hash[0], b = hash[1], c = hash[2], d = hash[3], e = hash[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f = 0;
        std::uint32_t k = 0;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        const std::uint32_t next = rotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotateLeft(b, 30);
        b = a;
        a = next;
    }
    hash[0] += a;
    hash[1] += b;
    hash[2] += c;
    hash[3] += d;
    hash[4] += e;
}

}  // namespace

struct Digest::State {
    explicit State(DigestAlgorithm algorithm)
        : hash(algorithm == DigestAlgorithm::Sha1 ? kSha1Start : kSha256Start),
          compress(algorithm == DigestAlgorithm::Sha1 ? sha1Block : sha256Block),
          size(digestSize(algorithm)) {}

    void add(const unsigned char* bytes, std::size_t count) {
        length += count;
        while (count > 0) {
            const std::size_t taken = std::min(count, kBlock - filled);
            std::memcpy(block + filled, bytes, taken);
            filled += taken;
            bytes += taken;
            count -= taken;
            if (filled == kBlock) {
                std::uint32_t words[16];
                for (std::size_t i = 0; i < 16; ++i)
                    words[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
                               std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
                compress(hash, words);
                filled = 0;
            }
        }
    }

    std::array<std::uint32_t, 8> hash;
    void (*compress)(std::array<std::uint32_t, 8>&, const std::uint32_t (&)[16]);
    std::size_t size;
    unsigned char block[kBlock] = {};
    std::size_t filled = 0;
    std::uint64_t length = 0;
};

Digest::Digest(DigestAlgorithm algorithm) : state_(std::make_unique<State>(algorithm)) {}
Digest::~Digest() = default;

bool Digest::add(const void* bytes, std::size_t count) {
    state_->add(static_cast<const unsigned char*>(bytes), count);
    return true;
}

bool Digest::finish(unsigned char* out) {
    const std::uint64_t bits = state_->length * 8;
    const unsigned char one = 0x80;
    state_->add(&one, 1);
    const unsigned char zero = 0;
    while (state_->filled != kBlock - 8) state_->add(&zero, 1);
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    state_->add(length, sizeof length);
    for (std::size_t i = 0; i < state_->size / 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) out[4 * i + j] = static_cast<unsigned char>(state_->hash[i] >> (24 - 8 * j));
    return true;
}

}  // namespace win32
