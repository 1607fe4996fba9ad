// The Gimli sponge shared by the hash and the key derivation.
#include "hydrogen/sponge.h"

namespace hydrogen {
namespace {
constexpr std::size_t kKeyBytes = 32;
}

// The header is 1 + 4 + 1 + 8 + 1 + 1 = 16 bytes, exactly one block, so the last zero triggers the
// permutation and offset_ is 0 again.
Sponge::Sponge(const char name[4], const char context[8]) {
    absorbByte(4);
    absorb(name, 4);
    absorbByte(8);
    absorb(context, 8);
    absorbByte(0);
    absorbByte(0);
}

// Keeps offset_ below kGimliRateBytes between calls, which finish relies on when it pads at
// offset_.
void Sponge::absorbByte(std::uint8_t byte) {
    state_[offset_++] ^= byte;
    if (offset_ == kGimliRateBytes) {
        gimli(state_, 0);
        offset_ = 0;
    }
}

void Sponge::absorb(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < length; ++i) absorbByte(bytes[i]);
}

// After the header, a key takes 33 bytes plus 15 zeros, three blocks; a null key takes one.
void Sponge::absorbKey(const std::uint8_t* key) {
    if (key == nullptr) {
        absorbByte(0);
    } else {
        absorbByte(kKeyBytes);
        absorb(key, kKeyBytes);
    }
    while (offset_ != 0) absorbByte(0);
}

void Sponge::finish(std::uint8_t* out, std::size_t length) {
    if (length < 256) {
        absorbByte(1);
        absorbByte(static_cast<std::uint8_t>(length));
    } else {
        // The length goes low byte first: 300 gives 2, 44, 1.
        absorbByte(2);
        absorbByte(static_cast<std::uint8_t>(length));
        absorbByte(static_cast<std::uint8_t>(length >> 8));
    }
    absorbByte(0);
    gimliPad(state_, offset_, PaddingDomain::xof);

    for (std::size_t done = 0; done < length; done += kGimliRateBytes) {
        // Permuting before each copy mixes the padding in before any output leaves; 40 bytes take
        // three rounds: 16, 16, 8.
        gimli(state_, 0);
        const std::size_t part = length - done < kGimliRateBytes ? length - done : kGimliRateBytes;
        for (std::size_t i = 0; i < part; ++i) out[done + i] = state_[i];
    }
}

}  // namespace hydrogen
