// The in-process lock on both builds: its holder may enter it again, as on Windows.
#include "win32/critical_section.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

TEST(CriticalSection, TheHolderMayEnterAgain) {
    win32::CriticalSection section;
    {
        std::lock_guard<win32::CriticalSection> outer(section);
        std::lock_guard<win32::CriticalSection> inner(section);
    }
    // Free again once every entry is left.
    std::lock_guard<win32::CriticalSection> again(section);
}

}  // namespace
