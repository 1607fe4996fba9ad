// The POSIX critical section keeps threads out while another holds it, entries nested.
#include "win32/critical_section.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

TEST(CriticalSection, OneThreadAtATime) {
    win32::CriticalSection section;
    long counter = 0;  // not atomic: only the lock keeps the increments whole
    constexpr long kRounds = 200000;
    auto work = [&] {
        for (long i = 0; i < kRounds; ++i) {
            std::lock_guard<win32::CriticalSection> outer(section);
            std::lock_guard<win32::CriticalSection> inner(section);
            counter = counter + 1;
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(counter, 2 * kRounds);
}

}  // namespace
