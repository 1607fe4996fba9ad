// SHA-1 and SHA-2 (FIPS 180-4) of our own: the POSIX build has no system library to ask,
// and the tests check them against the standard's vectors and against the system's answer
// on Windows. All pad their last block alike and give big-endian words; SHA-1 and SHA-256
// work on 64-byte blocks of 32-bit words, SHA-384 and SHA-512 on 128-byte blocks of 64-bit
// words.
#include "win32/digest.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace win32 {
namespace {

using Words = std::array<std::uint64_t, 8>;

// The first 64 bits of the fractional parts of the cube roots of the first 80 primes; SHA-256
// takes their first 32 bits.
constexpr std::array<std::uint64_t, 80> kRounds = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};
// Of the square roots of the first 8 primes (SHA-512; SHA-256 their first 32 bits) and of the
// next 8 (SHA-384).
constexpr Words kSha512Start = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};
constexpr Words kSha384Start = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4,
};
// SHA-1 has five state words; the other three elements of Words stay zero, and sha1Block neither
// reads nor writes them.
constexpr Words kSha1Start = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};

// n must lie between 1 and the word's width less 1, since 0 would shift left by the full width,
// which is undefined. A left rotation by k is written as a right rotation by the width less k.
template <typename Word>
constexpr Word rotateRight(Word x, int n) {
    return static_cast<Word>((x >> n) | (x << (8 * sizeof(Word) - n)));
}

// Reads sizeof(Word) bytes, most significant first: 01 02 03 04 gives 0x01020304. Going byte by
// byte makes the result independent of the machine's byte order and of the block's alignment.
template <typename Word>
Word wordAt(const unsigned char* bytes) {
    Word word = 0;
    for (std::size_t i = 0; i < sizeof(Word); ++i) word = static_cast<Word>(word << 8 | bytes[i]);
    return word;
}

void sha1Block(Words& hash, const unsigned char* block) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = wordAt<std::uint32_t>(block + 4 * i);
    // Right by 31 is left by 1 in a 32-bit word.
    for (int i = 16; i < 80; ++i) w[i] = rotateRight<std::uint32_t>(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 31);
    std::uint32_t v[5];
    for (std::size_t i = 0; i < 5; ++i) v[i] = static_cast<std::uint32_t>(hash[i]);
    for (int i = 0; i < 80; ++i) {
        const std::uint32_t b = v[1], c = v[2], d = v[3];
        // These defaults serve rounds 20-39 and 60-79, which share f but not k; the branches below
        // replace both for rounds 0-19 and 40-59.
        std::uint32_t f = b ^ c ^ d;
        std::uint32_t k = i < 40 ? 0x6ed9eba1 : 0xca62c1d6;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        } else if (i >= 40 && i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        }
        // Right by 27 is left by 5. The sum wraps modulo 2^32, as the algorithm needs.
        const std::uint32_t next = rotateRight<std::uint32_t>(v[0], 27) + f + v[4] + k + w[i];
        v[4] = d;
        v[3] = c;
        v[2] = rotateRight<std::uint32_t>(b, 2);
        v[1] = v[0];
        v[0] = next;
    }
    // The slots of hash are 64 bits wide, so the cast drops the carry and keeps each one a 32-bit
    // value, as finish expects when it takes bytes from it.
    for (std::size_t i = 0; i < 5; ++i) hash[i] = static_cast<std::uint32_t>(hash[i] + v[i]);
}

// One block of SHA-256 (32-bit words) or SHA-512 (64-bit words): the same steps with other
// shifts and round counts.
template <typename Word, int Rounds, int S0, int S1, int S2, int S3, int S4, int S5, int G0, int G1, int G2, int G3,
          int G4, int G5>
void sha2Block(Words& hash, const unsigned char* block) {
    // 32 for 32-bit words and 0 for 64-bit ones, so SHA-256 gets the upper half of each constant:
    // 0x428a2f98d728ae22 becomes 0x428a2f98.
    constexpr int kShift = 64 - 8 * static_cast<int>(sizeof(Word));
    Word w[Rounds];
    for (int i = 0; i < 16; ++i) w[i] = wordAt<Word>(block + sizeof(Word) * static_cast<std::size_t>(i));
    for (int i = 16; i < Rounds; ++i) {
        // G2 here and G5 below are plain shifts that let bits fall off, while the other four G
        // values are rotations.
        const Word s0 = rotateRight(w[i - 15], G0) ^ rotateRight(w[i - 15], G1) ^ (w[i - 15] >> G2);
        const Word s1 = rotateRight(w[i - 2], G3) ^ rotateRight(w[i - 2], G4) ^ (w[i - 2] >> G5);
        w[i] = static_cast<Word>(w[i - 16] + s0 + w[i - 7] + s1);
    }
    Word v[8];
    for (std::size_t i = 0; i < 8; ++i) v[i] = static_cast<Word>(hash[i]);
    for (int i = 0; i < Rounds; ++i) {
        const Word s1 = rotateRight(v[4], S3) ^ rotateRight(v[4], S4) ^ rotateRight(v[4], S5);
        const Word choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const Word t1 = static_cast<Word>(v[7] + s1 + choice + static_cast<Word>(kRounds[static_cast<std::size_t>(i)] >> kShift) + w[i]);
        const Word s0 = rotateRight(v[0], S0) ^ rotateRight(v[0], S1) ^ rotateRight(v[0], S2);
        const Word majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        // Moves v[0] to v[6] up one place, backward because the ranges overlap. t1, s0 and
        // majority must be worked out before this, from the old values; afterwards v[4] holds the
        // old v[3], to which t1 is added.
        std::copy_backward(v, v + 7, v + 8);
        v[4] = static_cast<Word>(v[4] + t1);
        v[0] = static_cast<Word>(t1 + s0 + majority);
    }
    for (std::size_t i = 0; i < 8; ++i) hash[i] = static_cast<Word>(hash[i] + v[i]);
}

// After the round count come the rotations of v[0] (S0-S2) and v[4] (S3-S5), then the schedule's
// G0-G5. Both instances have sha1Block's signature, so State can hold any of the three in
// compress.
constexpr auto sha256Block = sha2Block<std::uint32_t, 64, 2, 13, 22, 6, 11, 25, 7, 18, 3, 17, 19, 10>;
constexpr auto sha512Block = sha2Block<std::uint64_t, 80, 28, 34, 39, 14, 18, 41, 1, 8, 7, 19, 61, 6>;

Words sha256Start() {
    Words start{};
    for (std::size_t i = 0; i < 8; ++i) start[i] = kSha512Start[i] >> 32;
    return start;
}

}  // namespace

// The running hash plus the bytes that do not yet fill a block. Between calls filled is less than
// blockSize, so there is room for at least one more byte.
struct Digest::State {
    explicit State(DigestAlgorithm algorithm) : size(digestSize(algorithm)) {
        const bool wide = algorithm == DigestAlgorithm::Sha384 || algorithm == DigestAlgorithm::Sha512;
        blockSize = wide ? 128 : 64;
        wordSize = wide ? 8 : 4;
        compress = algorithm == DigestAlgorithm::Sha1 ? sha1Block : wide ? sha512Block : sha256Block;
        hash = algorithm == DigestAlgorithm::Sha1     ? kSha1Start
               : algorithm == DigestAlgorithm::Sha256 ? sha256Start()
               : algorithm == DigestAlgorithm::Sha384 ? kSha384Start
                                                      : kSha512Start;
    }

    // Takes input in pieces of any size. With 64-byte blocks, 130 bytes added to an empty block
    // run compress twice and leave 2 bytes waiting.
    void add(const unsigned char* bytes, std::size_t count) {
        length += count;
        while (count > 0) {
            const std::size_t taken = std::min(count, blockSize - filled);
            std::memcpy(block + filled, bytes, taken);
            filled += taken;
            bytes += taken;
            count -= taken;
            if (filled == blockSize) {
                compress(hash, block);
                filled = 0;
            }
        }
    }

    std::size_t size;
    std::size_t blockSize = 64;
    std::size_t wordSize = 4;
    void (*compress)(Words&, const unsigned char*) = nullptr;
    Words hash{};
    // Large enough for the wide algorithms; the others use only the first 64 bytes.
    unsigned char block[128] = {};
    std::size_t filled = 0;
    // Bytes added so far, padding included once finish has begun.
    std::uint64_t length = 0;
};

Digest::Digest(DigestAlgorithm algorithm) : state_(std::make_unique<State>(algorithm)) {}
// Defined here, where State is a complete type, because unique_ptr needs that to delete it.
Digest::~Digest() = default;

bool Digest::add(const void* bytes, std::size_t count) {
    state_->add(static_cast<const unsigned char*>(bytes), count);
    return true;
}

// Writes size bytes to out, which must have room for them. The padding goes through State::add and
// changes the state for good, so an object yields one digest and takes no more input afterwards.
bool Digest::finish(unsigned char* out) {
    State& s = *state_;
    // Must be read before the padding is added, because State::add counts those bytes too.
    const std::uint64_t bits = s.length * 8;
    const unsigned char one = 0x80;
    s.add(&one, 1);
    // Then zeros up to the length field, the last 8 bytes of a 64-byte block or 16 of a
    // 128-byte one, whose first 8 stay zero here.
    const std::size_t lengthField = s.blockSize / 8;
    // When the 0x80 leaves too little room for the length field, the zeros run on into another
    // block. After a 60-byte message 61 bytes are filled, so 3 zeros complete that block and 56
    // more lead up to the field.
    const unsigned char zero = 0;
    while (s.filled != s.blockSize - lengthField) s.add(&zero, 1);
    unsigned char length[16] = {};
    // The bit count goes big-endian into the field's last 8 bytes: a 3-byte message has 24 bits,
    // so the final byte is 0x18.
    for (std::size_t i = 0; i < 8; ++i)
        length[lengthField - 8 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    // This fills the block exactly, so the last compress runs here and hash is final.
    s.add(length, lengthField);
    // Takes each word's bytes from the top down: with 4-byte words, i = 5 picks word 1 shifted
    // right by 16. Stopping at size leaves out SHA-384's last two words.
    for (std::size_t i = 0; i < s.size; ++i)
        out[i] = static_cast<unsigned char>(s.hash[i / s.wordSize] >> (8 * (s.wordSize - 1 - i % s.wordSize)));
    return true;
}

}  // namespace win32
