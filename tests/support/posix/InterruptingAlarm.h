// A signal that interrupts what the test is doing: SIGALRM, caught without SA_RESTART so
// that it cuts a waiting call short, sent once after a while; the previous handler comes
// back with the object's end.
#pragma once

#include <signal.h>
#include <sys/time.h>

#include <stdexcept>

namespace veltrane::testing {

class InterruptingAlarm {
public:
    explicit InterruptingAlarm(long microseconds) {
        alarms_ = 0;
        struct sigaction action {};
        action.sa_handler = count;
        if (::sigaction(SIGALRM, &action, &previous_) != 0) throw std::runtime_error("sigaction");
        itimerval timer{};
        timer.it_value.tv_usec = microseconds;
        if (::setitimer(ITIMER_REAL, &timer, nullptr) != 0) throw std::runtime_error("setitimer");
    }
    ~InterruptingAlarm() {
        const itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        ::sigaction(SIGALRM, &previous_, nullptr);
    }
    InterruptingAlarm(const InterruptingAlarm&) = delete;
    InterruptingAlarm& operator=(const InterruptingAlarm&) = delete;

    // How many times it has come.
    int alarms() const { return alarms_; }

private:
    static void count(int) { alarms_ = alarms_ + 1; }

    static inline volatile sig_atomic_t alarms_ = 0;
    struct sigaction previous_ {};
};

}  // namespace veltrane::testing
