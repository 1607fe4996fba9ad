// GoogleTest's start signal for its own test threads, for the win32 thread model, whose
// runtime has no std::mutex or std::condition_variable for GoogleTest's version of it.
// Force-included into GoogleTest and its users on the Windows build (see
// cmake/Dependencies.cmake). Only GoogleTest's thread helpers wait on it, which our tests
// do not use, so a flag and a busy wait do.
#pragma once

#include <atomic>

namespace testing {
namespace internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { notified.store(true); }
    void WaitForNotification() {
        while (!notified.load()) {
        }
    }

private:
    std::atomic<bool> notified{false};
};

}  // namespace internal
}  // namespace testing
