// Sleep measured against the clock while a signal interrupts it.
#include <chrono>

#include <gtest/gtest.h>

#include "tests/support/posix/InterruptingAlarm.h"
#include "win32/sync.h"

namespace win32 {
namespace {

TEST(Sleep, LastsItsWholeTimeThoughASignalInterruptsIt) {
    const veltrane::testing::InterruptingAlarm alarm(20000);  // it does cut nanosleep short
    const auto start = std::chrono::steady_clock::now();
    Sleep(100);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(alarm.alarms(), 1);
}

}  // namespace
}  // namespace win32
