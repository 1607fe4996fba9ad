// Sleep measured against the clock while a signal interrupts it.
#include <signal.h>
#include <sys/time.h>

#include <chrono>

#include <gtest/gtest.h>

#include "win32/sync.h"

namespace win32 {
namespace {

volatile sig_atomic_t alarms = 0;
void countAlarm(int) { alarms = alarms + 1; }

TEST(Sleep, LastsItsWholeTimeThoughASignalInterruptsIt) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = countAlarm;  // no SA_RESTART: the signal does cut nanosleep short
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
    itimerval timer{};
    timer.it_value.tv_usec = 20000;
    ASSERT_EQ(::setitimer(ITIMER_REAL, &timer, nullptr), 0);

    const auto start = std::chrono::steady_clock::now();
    Sleep(100);
    const auto slept = std::chrono::steady_clock::now() - start;
    ::sigaction(SIGALRM, &previous, nullptr);

    EXPECT_EQ(alarms, 1);
    EXPECT_GE(slept, std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace win32
