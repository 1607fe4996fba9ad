// Random bytes straight from the operating system's generator, which is all the callers need:
// none of them depends on how the bytes were made.
#include "hydrogen/random_source.h"

#include <cstdint>

#include "win32/random.h"

namespace hydrogen {
namespace {

bool systemRandom(void* buffer, std::size_t length) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        const std::uint32_t part = length > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(length);
        if (win32::SystemFunction036(bytes, part) == 0) return false;
        bytes += part;
        length -= part;
    }
    return true;
}

RandomSource currentSource = systemRandom;

}  // namespace

RandomSource setRandomSource(RandomSource source) {
    const RandomSource previous = currentSource;
    currentSource = source;
    return previous;
}

bool randomBytes(void* buffer, std::size_t length) { return currentSource(buffer, length); }

}  // namespace hydrogen
