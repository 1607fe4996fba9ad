// The Gimli permutation, with the tag byte that every use of it first mixes into the state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hydrogen {

constexpr std::size_t kGimliStateBytes = 48;
// The first bytes of the state take input and give output; the rest is the capacity.
constexpr std::size_t kGimliRateBytes = 16;

// XORs tag into the last state byte, then applies the 24 rounds (words read little-endian).
void gimli(std::uint8_t state[kGimliStateBytes], std::uint8_t tag);

// Marks the end of input after pos bytes of the current block, in the given domain.
enum class PaddingDomain : std::uint8_t { aead = 0x0, xof = 0xf };
void gimliPad(std::uint8_t state[kGimliStateBytes], std::size_t pos, PaddingDomain domain);

}  // namespace hydrogen
