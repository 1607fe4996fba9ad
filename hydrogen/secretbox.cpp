// The secret box: Gimli-based authenticated encryption with a synthetic nonce. A first pass
// over the message turns a random value into the nonce; a second, keyed by that nonce,
// encrypts and makes the tag.
#include <hydrogen.h>

#include <cstring>

#include "hydrogen/gimli.h"
#include "hydrogen/random_source.h"

namespace {

using hydrogen::gimli;
using hydrogen::kGimliRateBytes;
using hydrogen::kGimliStateBytes;

constexpr size_t kIvBytes = 20;
constexpr size_t kSivBytes = 20;
constexpr size_t kTagBytes = 16;
static_assert(hydro_secretbox_HEADERBYTES == kSivBytes + kTagBytes);

// The tag mixed into each permutation says what was just absorbed.
enum Tag : uint8_t {
    header = 0x01,
    payload = 0x02,
    finalTag = 0x08,
    finalNonce = 0xf8,
    keyForNonce = 0xfe,
    keyForTag = 0xff,
};

struct State {
    uint8_t bytes[kGimliStateBytes];
};

// The state keyed for one pass: prefix and context, the key, then the nonce and message id.
State setup(const char ctx[hydro_secretbox_CONTEXTBYTES], const uint8_t key[hydro_secretbox_KEYBYTES],
            Tag keyTag, const uint8_t nonce[kIvBytes], uint64_t msgId) {
    State s{};
    const uint8_t prefix[8] = {6, 's', 'b', 'x', '2', '5', '6', 8};
    std::memcpy(s.bytes, prefix, sizeof prefix);
    std::memcpy(s.bytes + 8, ctx, hydro_secretbox_CONTEXTBYTES);
    gimli(s.bytes, header);

    for (size_t half = 0; half < 2; ++half) {
        for (size_t i = 0; i < kGimliRateBytes; ++i) s.bytes[i] ^= key[half * kGimliRateBytes + i];
        gimli(s.bytes, keyTag);
    }

    s.bytes[0] ^= kIvBytes;
    for (size_t i = 0; i < 15; ++i) s.bytes[1 + i] ^= nonce[i];
    gimli(s.bytes, header);
    // The last nonce byte and the low byte of the id share state byte 4.
    for (size_t i = 0; i < 5; ++i) s.bytes[i] ^= nonce[15 + i];
    for (size_t i = 0; i < 8; ++i) s.bytes[4 + i] ^= static_cast<uint8_t>(msgId >> (8 * i));
    gimli(s.bytes, header);
    return s;
}

void finalise(State& s, const uint8_t key[hydro_secretbox_KEYBYTES], Tag finalTagValue) {
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < hydro_secretbox_KEYBYTES; ++i) s.bytes[kGimliRateBytes + i] ^= key[i];
        gimli(s.bytes, finalTagValue);
    }
}

// The first pass: absorbs the plaintext and gives the synthetic nonce.
void syntheticNonce(uint8_t siv[kSivBytes], const uint8_t* m, size_t mlen, uint64_t msgId,
                    const char ctx[hydro_secretbox_CONTEXTBYTES], const uint8_t key[hydro_secretbox_KEYBYTES],
                    const uint8_t iv[kIvBytes]) {
    State s = setup(ctx, key, keyForNonce, iv, msgId);
    size_t done = 0;
    for (; mlen - done >= kGimliRateBytes; done += kGimliRateBytes) {
        for (size_t i = 0; i < kGimliRateBytes; ++i) s.bytes[i] ^= m[done + i];
        gimli(s.bytes, payload);
    }
    const size_t rest = mlen - done;
    for (size_t i = 0; i < rest; ++i) s.bytes[i] ^= m[done + i];
    hydrogen::gimliPad(s.bytes, rest, hydrogen::PaddingDomain::xof);
    gimli(s.bytes, payload);
    finalise(s, key, finalNonce);
    std::memcpy(siv, s.bytes + kGimliRateBytes, kSivBytes);
}

enum class Direction { encrypt, decrypt };

// The second pass over length bytes, in place: the state absorbs the ciphertext either way.
// Gives the tag.
void crypt(uint8_t tag[kTagBytes], uint8_t* data, size_t length, Direction direction, uint64_t msgId,
           const char ctx[hydro_secretbox_CONTEXTBYTES], const uint8_t key[hydro_secretbox_KEYBYTES],
           const uint8_t siv[kSivBytes]) {
    State s = setup(ctx, key, keyForTag, siv, msgId);
    size_t done = 0;
    while (true) {
        const size_t part = length - done < kGimliRateBytes ? length - done : kGimliRateBytes;
        for (size_t i = 0; i < part; ++i) {
            const uint8_t in = data[done + i];
            data[done + i] = in ^ s.bytes[i];
            s.bytes[i] = direction == Direction::encrypt ? data[done + i] : in;
        }
        done += part;
        if (part < kGimliRateBytes) {
            hydrogen::gimliPad(s.bytes, part, hydrogen::PaddingDomain::aead);
            gimli(s.bytes, payload);
            break;
        }
        gimli(s.bytes, payload);
    }
    finalise(s, key, finalTag);
    std::memcpy(tag, s.bytes + kGimliRateBytes, kTagBytes);
}

}  // namespace

int hydro_secretbox_encrypt(uint8_t* c, const void* m_, size_t mlen, uint64_t msg_id,
                            const char ctx[hydro_secretbox_CONTEXTBYTES],
                            const uint8_t key[hydro_secretbox_KEYBYTES]) {
    uint8_t iv[kIvBytes];
    if (!hydrogen::randomBytes(iv, sizeof iv)) return -1;
    const auto* m = static_cast<const uint8_t*>(m_);
    uint8_t siv[kSivBytes];
    syntheticNonce(siv, m, mlen, msg_id, ctx, key, iv);

    uint8_t* ciphertext = c + hydro_secretbox_HEADERBYTES;
    // memmove must not see the null pointer an empty message may come with.
    if (mlen > 0) std::memmove(ciphertext, m, mlen);
    std::memcpy(c, siv, kSivBytes);
    crypt(c + kSivBytes, ciphertext, mlen, Direction::encrypt, msg_id, ctx, key, siv);
    return 0;
}

int hydro_secretbox_decrypt(void* m_, const uint8_t* c, size_t clen, uint64_t msg_id,
                            const char ctx[hydro_secretbox_CONTEXTBYTES],
                            const uint8_t key[hydro_secretbox_KEYBYTES]) {
    if (clen < hydro_secretbox_HEADERBYTES) return -1;
    uint8_t siv[kSivBytes];
    uint8_t expectedTag[kTagBytes];
    std::memcpy(siv, c, kSivBytes);
    std::memcpy(expectedTag, c + kSivBytes, kTagBytes);

    const size_t mlen = clen - hydro_secretbox_HEADERBYTES;
    auto* m = static_cast<uint8_t*>(m_);
    if (mlen > 0) std::memmove(m, c + hydro_secretbox_HEADERBYTES, mlen);
    uint8_t tag[kTagBytes];
    crypt(tag, m, mlen, Direction::decrypt, msg_id, ctx, key, siv);

    uint8_t difference = 0;
    for (size_t i = 0; i < kTagBytes; ++i) difference |= tag[i] ^ expectedTag[i];
    if (difference != 0) {
        if (mlen > 0) std::memset(m, 0, mlen);
        return -1;
    }
    return 0;
}
