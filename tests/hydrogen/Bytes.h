// Byte strings written as hexadecimal text, for comparing with the vectors.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::test {

using Bytes = std::vector<std::uint8_t>;

// Two digits make one byte, high digit first, so "4f0a" gives 0x4f, 0x0a; empty text gives no
// bytes.
inline Bytes bytesFromHex(std::string_view hex) {
    // Without this, "abc" would quietly read as 0xab, 0x0c, since substr shortens the last pair.
    if (hex.size() % 2 != 0) throw std::runtime_error("odd hexadecimal text");
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

inline std::string hexOf(const std::uint8_t* data, std::size_t size) {
    // Lower-case digits, because the tests compare this text exactly with that in the vectors.
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xf];
    }
    return out;
}

inline std::string hexOf(const Bytes& bytes) { return hexOf(bytes.data(), bytes.size()); }

}  // namespace veltrane::test
