// Sleep lasts its whole time: a signal handled meanwhile does not cut it short.
#include "win32/sync.h"

#include <cerrno>
#include <ctime>

namespace win32 {

void Sleep(DWORD milliseconds) {
    timespec remaining{};
    remaining.tv_sec = static_cast<std::time_t>(milliseconds / 1000);
    remaining.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

}  // namespace win32
