// The tick count: the monotonic clock in milliseconds.
#include "win32/sync.h"

#include <ctime>

namespace win32 {

unsigned long long GetTickCount64() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned long long>(now.tv_sec) * 1000 + static_cast<unsigned long long>(now.tv_nsec) / 1000000;
}

}  // namespace win32
