// The claim guard: taken before it is checked, so that of two opens that try at once at
// most one holds it; both may step back, and each tries again after a pause of its own.
#include "win32/posix/claim_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "win32/posix/byte_lock.h"

namespace win32::posix {
namespace {

// Whether a lock that F_OFD_GETLK reports is another open's guard: an open-file-description
// lock (no process id) of exactly the guard's byte.
bool isGuardOfThisLayer(const struct flock& lock, off_t byte) {
    return lock.l_pid == -1 && lock.l_type == F_RDLCK && lock.l_start == byte && lock.l_len == 1;
}

}  // namespace

GuardTry tryGuard(int fd, off_t byte) {
    if (lockByte(fd, F_OFD_SETLK, F_RDLCK, byte) != 0) return GuardTry::Foreign;
    struct flock other {};
    if (otherLockOfByte(fd, byte, other) != 0) {
        releaseGuard(fd, byte);
        return GuardTry::Foreign;
    }
    if (other.l_type == F_UNLCK) return GuardTry::Held;
    releaseGuard(fd, byte);
    return isGuardOfThisLayer(other, byte) ? GuardTry::Busy : GuardTry::Foreign;
}

void releaseGuard(int fd, off_t byte) { lockByte(fd, F_OFD_SETLK, F_UNLCK, byte); }

ClaimGuard::ClaimGuard(int fd, off_t byte) : fd_(fd), byte_(byte) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
    // Opens that stepped back together must not try again together.
    std::minstd_rand pauses(static_cast<unsigned>(::getpid()) ^
                            static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    std::chrono::microseconds longest(50);
    for (;;) {
        const GuardTry found = tryGuard(fd_, byte_);
        held_ = found == GuardTry::Held;
        if (found != GuardTry::Busy || Clock::now() >= giveUp) return;
        std::this_thread::sleep_for(std::chrono::microseconds(1 + pauses() % longest.count()));
        if (longest < std::chrono::milliseconds(2)) longest *= 2;
    }
}

ClaimGuard::~ClaimGuard() {
    if (held_) releaseGuard(fd_, byte_);
}

}  // namespace win32::posix
