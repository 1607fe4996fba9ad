// The sponge behind the hash and the key derivation: a 16-byte rate over Gimli.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hydrogen/gimli.h"

namespace hydrogen {

constexpr std::size_t kSpongeOutputMin = 16;
constexpr std::size_t kSpongeOutputMax = 65535;

class Sponge {
public:
    // Starts with the header block: the length byte 4, the four-letter name of the function,
    // the context length 8, the eight-byte context and two zero bytes.
    Sponge(const char name[4], const char context[8]);

    // Absorbs byte by byte, permuting as soon as a block is full.
    void absorb(const void* data, std::size_t length);
    // Absorbs a key block: 32 (the key length), the key, zeros to the block's end; or, with no
    // key, a block that says the key length is 0.
    void absorbKey(const std::uint8_t* key);

    // Appends the output length and the padding, then squeezes length bytes
    // (kSpongeOutputMin..kSpongeOutputMax) into out. The sponge is used up.
    void finish(std::uint8_t* out, std::size_t length);

private:
    void absorbByte(std::uint8_t byte);

    std::uint8_t state_[kGimliStateBytes] = {};
    std::size_t offset_ = 0;
};

}  // namespace hydrogen
