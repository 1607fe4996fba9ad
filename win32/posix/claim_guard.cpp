// The claim guard: taken before it is checked, so that of two opens that try at once at
// most one holds it; both may step back, and each tries again after a pause of its own.
#include "win32/posix/claim_guard.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "win32/posix/byte_lock.h"

namespace win32::posix {
namespace {

// Whether a lock that F_OFD_GETLK reports is another open's guard: an open-file-description
// lock (no process id) of exactly the guard's byte.
bool isGuardOfThisLayer(const struct flock& lock, off_t byte) {
    return lock.l_pid == -1 && lock.l_type == F_RDLCK && lock.l_start == byte && lock.l_len == 1;
}

long long monotonicNanoseconds() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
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
    const long long giveUp = monotonicNanoseconds() + kPatienceMilliseconds * 1000000LL;
    // Opens that stepped back together must not try again together: each pauses for a time
    // of its own (a linear congruential sequence), up to a longest pause that grows from
    // 50 microseconds to 2 milliseconds.
    using Bits = unsigned long long;
    Bits pauses = static_cast<Bits>(::getpid()) ^ static_cast<Bits>(giveUp);
    long longest = 50'000;
    for (;;) {
        const GuardTry found = tryGuard(fd_, byte_);
        held_ = found == GuardTry::Held;
        if (found != GuardTry::Busy || monotonicNanoseconds() >= giveUp) return;
        pauses = pauses * 6364136223846793005ULL + 1442695040888963407ULL;
        const struct timespec pause = {0, 1000 + static_cast<long>((pauses >> 33) % static_cast<Bits>(longest))};
        ::nanosleep(&pause, nullptr);
        if (longest < 2'000'000) longest *= 2;
    }
}

ClaimGuard::~ClaimGuard() {
    if (held_) releaseGuard(fd_, byte_);
}

}  // namespace win32::posix
