// X25519 (RFC 7748) as libhydrogen computes it: bit 255 of the u-coordinate is kept.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hydrogen {

constexpr std::size_t kX25519Bytes = 32;

// The u-coordinate 9 of the base point, for public keys.
extern const std::uint8_t kX25519BasePoint[kX25519Bytes];

// out = X25519(scalar, point), in constant time. The scalar is clamped here. Returns false,
// with out all zeros, exactly when the point has small order.
bool x25519(std::uint8_t out[kX25519Bytes], const std::uint8_t scalar[kX25519Bytes],
            const std::uint8_t point[kX25519Bytes]);

}  // namespace hydrogen
