// The operating system's random source (advapi32's RtlGenRandom).
#pragma once

#include "win32/types.h"

namespace win32 {

// Fills buffer with length random bytes; returns nonzero on success. On Windows, when
// advapi32 cannot be loaded from the system folder, returns 0 with GetLastError set.
unsigned char SystemFunction036(void* buffer, std::uint32_t length);

}  // namespace win32
