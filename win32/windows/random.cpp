// The random source, from advapi32 loaded from the system folder (RtlGenRandom is its
// documented name).
#include "win32/random.h"

#include "win32/windows/system_library.h"

#include <ntsecapi.h>

namespace win32 {

unsigned char SystemFunction036(void* buffer, std::uint32_t length) {
    static const SystemFunction<decltype(::SystemFunction036)> generate(L"advapi32.dll", "SystemFunction036");
    const auto function = generate.get();
    if (function == nullptr) return 0;
    return function(buffer, length) ? 1 : 0;
}

}  // namespace win32
