// The guard's wait for a launcher in another process, which our POSIX layer lets a test see
// waiting in the kernel: the holder goes only then, so only its going can end the wait.
#include "NativeUpdater/windows/InstanceLock.h"

#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/support/posix/ForkedHolder.h"
#include "tests/support/posix/LockWaiters.h"
#include "tests/support/posix/ScopedEnvironmentVariable.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace veltrane::updater {
namespace {

using namespace veltrane::testing;

constexpr const char* kName = "VeltraneLauncher";

// Whether the name is free; keeps no handle.
bool isFree() {
    const win32::HANDLE handle = win32::CreateMutexA(nullptr, win32::FALSE, kName);
    const bool isNew = win32::GetLastError() != win32::ERROR_ALREADY_EXISTS;
    if (handle != nullptr) win32::CloseHandle(handle);
    return isNew;
}

// A launcher, as the launcher library holds the name; reports 'n' for a new object.
char holdAsLauncher() {
    return win32::CreateMutexA(nullptr, win32::TRUE, kName) != nullptr && win32::GetLastError() == 0 ? 'n' : 'f';
}

class GuardWait : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        runtimeFolder_.emplace("XDG_RUNTIME_DIR", std_path().c_str());
    }
    void TearDown() override {
        runtimeFolder_.reset();
        TempFolder::TearDown();
    }

    std::string objectFile() const { return std_path(u"veltrane-objects").string() + "/" + kName; }

private:
    std::optional<ScopedEnvironmentVariable> runtimeFolder_;
};

TEST_F(GuardWait, EndsWhenTheLauncherLetsGoAndTheGuardHoldsTheNameThen) {
    for (const bool dies : {false, true}) {
        const char* what = dies ? "a launcher that dies" : "a launcher that lets go";
        ForkedHolder launcher(holdAsLauncher);
        ASSERT_EQ(launcher.report(), 'n') << what;
        InstanceLock guard(kName);
        EXPECT_FALSE(guard.tryLock()) << what;
        std::thread letGo([&] {
            EXPECT_TRUE(awaitLockWaiter(objectFile())) << what;
            if (dies) {
                launcher.kill();
            } else {
                launcher.release();
            }
        });
        // Ten minutes: the wait ends with the launcher, not with its time.
        EXPECT_TRUE(guard.tryLockFor(600000)) << what;
        letGo.join();
        EXPECT_FALSE(isFree()) << "the guard holds the name: " << what;
        guard.unlock();
        EXPECT_TRUE(isFree()) << what;
    }
}

}  // namespace
}  // namespace veltrane::updater
