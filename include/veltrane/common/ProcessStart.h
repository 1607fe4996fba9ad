// The answer of starting a program: whether it runs, and why not.
#pragma once

#include <cstdint>

namespace veltrane {

struct ProcessStart {
    // True once the program was started; it then runs on its own, and nothing waits for it.
    bool started = false;
    // The Windows error (GetLastError) of the failed start, such as ERROR_FILE_NOT_FOUND (2)
    // or ERROR_ACCESS_DENIED (5); 0 when started.
    std::uint32_t error = 0;
};

}  // namespace veltrane
