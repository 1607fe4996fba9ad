// A lock wait with an end: fcntl's waiting request cut short by a timer's signal aimed at the
// calling thread, without polling. The timer fires at the deadline and every millisecond
// after it, so that a signal landing between the look at the clock and the request is
// followed by another one.
#include "win32/posix/lock_wait.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "win32/posix/byte_lock.h"
#include "win32/sync.h"

// Older glibc does not name the field.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace win32::posix {
namespace {

constexpr long kNanosecondsPerMillisecond = 1000000;
constexpr long kNanosecondsPerSecond = 1000000000;

void interruptWait(int) {}

timespec monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

timespec after(timespec start, DWORD milliseconds) {
    start.tv_sec += static_cast<time_t>(milliseconds / 1000);
    start.tv_nsec += static_cast<long>(milliseconds % 1000) * kNanosecondsPerMillisecond;
    if (start.tv_nsec >= kNanosecondsPerSecond) {
        start.tv_sec += 1;
        start.tv_nsec -= kNanosecondsPerSecond;
    }
    return start;
}

// The calling thread's SIGRTMIN, caught without SA_RESTART (so that it ends a waiting lock
// request) and sent to it from the deadline on, for the object's life.
class Deadline {
public:
    explicit Deadline(DWORD milliseconds) : end_(after(monotonicNow(), milliseconds)) {
        struct sigaction action {};
        action.sa_handler = interruptWait;
        sigemptyset(&action.sa_mask);
        if (::sigaction(SIGRTMIN, &action, &previousAction_) != 0) return;
        caught_ = true;
        sigset_t signal;
        sigemptyset(&signal);
        sigaddset(&signal, SIGRTMIN);
        ::pthread_sigmask(SIG_UNBLOCK, &signal, &previousMask_);

        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGRTMIN;
        event.sigev_notify_thread_id = ::gettid();
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
        timerMade_ = true;
        itimerspec schedule{};
        schedule.it_value = end_;
        schedule.it_interval.tv_nsec = kNanosecondsPerMillisecond;
        armed_ = ::timer_settime(timer_, TIMER_ABSTIME, &schedule, nullptr) == 0;
    }
    ~Deadline() {
        const int saved = errno;
        // A signal already sent is handled on the way back from timer_delete, while the
        // handler is still ours.
        if (timerMade_) ::timer_delete(timer_);
        if (caught_) {
            ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
            ::sigaction(SIGRTMIN, &previousAction_, nullptr);
        }
        errno = saved;
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    bool armed() const { return armed_; }
    bool passed() const {
        const timespec now = monotonicNow();
        return now.tv_sec > end_.tv_sec || (now.tv_sec == end_.tv_sec && now.tv_nsec >= end_.tv_nsec);
    }

private:
    timespec end_;
    struct sigaction previousAction_ {};
    sigset_t previousMask_{};
    timer_t timer_{};
    bool caught_ = false;
    bool timerMade_ = false;
    bool armed_ = false;
};

}  // namespace

int lockByteWithin(int fd, short type, off_t offset, DWORD milliseconds) {
    if (milliseconds == INFINITE) return lockByte(fd, F_OFD_SETLKW, type, offset);
    if (milliseconds == 0) {
        const int result = lockByte(fd, F_OFD_SETLK, type, offset);
        if (result != 0 && (errno == EAGAIN || errno == EACCES)) errno = ETIMEDOUT;
        return result;
    }
    const Deadline deadline(milliseconds);
    if (!deadline.armed()) return -1;
    for (;;) {
        if (lockByteOnce(fd, F_OFD_SETLKW, type, offset) == 0) return 0;
        if (errno != EINTR) return -1;
        if (deadline.passed()) {
            errno = ETIMEDOUT;
            return -1;
        }
    }
}

}  // namespace win32::posix
