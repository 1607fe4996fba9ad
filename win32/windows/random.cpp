// The random source, straight from advapi32 (RtlGenRandom is its documented name).
#include "win32/random.h"

#include "win32/windows/windows_sdk.h"

#include <ntsecapi.h>

namespace win32 {

unsigned char SystemFunction036(void* buffer, std::uint32_t length) {
    return ::RtlGenRandom(buffer, length) ? 1 : 0;
}

}  // namespace win32
