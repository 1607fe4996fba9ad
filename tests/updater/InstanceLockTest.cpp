// The launcher instance guard: claiming a free name, waiting out its holder, unlocking.
#include "NativeUpdater/windows/InstanceLock.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace veltrane::updater {
namespace {

// A name of this test's own, so that runs side by side never meet.
std::string uniqueName() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("VeltraneLauncherTest.") + test->name() + "." + std::to_string(reinterpret_cast<std::uintptr_t>(test));
}

// Another holder of the name, as the launcher would be; answers whether the name was new.
class Holder {
public:
    explicit Holder(const std::string& name) {
        handle_ = win32::CreateMutexA(nullptr, win32::FALSE, name.c_str());
        wasNew_ = win32::GetLastError() != win32::ERROR_ALREADY_EXISTS;
    }
    ~Holder() { release(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    void release() {
        if (handle_ != nullptr) win32::CloseHandle(handle_);
        handle_ = nullptr;
    }
    bool wasNew() const { return wasNew_; }

private:
    win32::HANDLE handle_;
    bool wasNew_;
};

TEST(InstanceLock, ClaimsAFreeNameAtConstruction) {
    const std::string name = uniqueName();
    InstanceLock guard(name);
    EXPECT_TRUE(guard.tryLock());
    EXPECT_FALSE(Holder(name).wasNew()) << "the guard holds the name until unlock";
    EXPECT_TRUE(guard.unlock());
    EXPECT_TRUE(Holder(name).wasNew()) << "a launcher started after unlock creates the name";
    EXPECT_TRUE(guard.unlock()) << "a second unlock is harmless";
}

TEST(InstanceLock, WaitsForTheHolderWithoutKeepingItsObject) {
    const std::string name = uniqueName();
    Holder launcher(name);
    ASSERT_TRUE(launcher.wasNew());
    InstanceLock guard(name);
    EXPECT_FALSE(guard.tryLock());
    EXPECT_FALSE(guard.tryLock());

    launcher.release();
    // Had the guard kept a handle, the name would still exist now.
    EXPECT_TRUE(Holder(name).wasNew());
    EXPECT_TRUE(guard.tryLock());
    EXPECT_FALSE(Holder(name).wasNew());
}

// A holder in this thread: under Windows it does not own the mutex, so the wait cannot tell
// when it goes and the attempt takes its whole time; here every holder is waited for until
// the time is up. Either way the guard keeps nothing of the holder's.
TEST(InstanceLock, AWaitForAHolderThatStaysTakesItsTimeAndKeepsNothing) {
    const std::string name = uniqueName();
    Holder launcher(name);
    InstanceLock guard(name);
    constexpr win32::DWORD kWait = 300;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(guard.tryLockFor(kWait));
    // Less one tick of the coarsest clock (Windows' 15.6 ms) the attempt may count its time by.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kWait - 16));
    launcher.release();
    EXPECT_TRUE(Holder(name).wasNew());
    // Free now: claimed at the attempt, with no wait (ten minutes would show).
    EXPECT_TRUE(guard.tryLockFor(600000));
    EXPECT_FALSE(Holder(name).wasNew());
}

TEST(InstanceLock, UnlockOfAGuardThatNeverClaimedClosesNothing) {
    const std::string name = uniqueName();
    Holder launcher(name);
    {
        InstanceLock guard(name);
        EXPECT_TRUE(guard.unlock());
        EXPECT_FALSE(guard.tryLock());
    }
    EXPECT_FALSE(Holder(name).wasNew()) << "the launcher's object is untouched";
}

}  // namespace
}  // namespace veltrane::updater
