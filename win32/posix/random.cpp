// The random source on POSIX: the kernel's generator, which blocks only until it is seeded.
#include "win32/random.h"

#include <cerrno>

#include <sys/random.h>

namespace win32 {

unsigned char SystemFunction036(void* buffer, std::uint32_t length) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t remaining = length;
    // Large requests may come back short, and a signal may interrupt the wait for the seed.
    while (remaining > 0) {
        const ssize_t got = ::getrandom(bytes, remaining, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        bytes += got;
        remaining -= static_cast<std::size_t>(got);
    }
    return 1;
}

}  // namespace win32
