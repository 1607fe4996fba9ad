// What only our POSIX layer lets a test stage for the guard: a named object that cannot be
// made at all (the layer refuses a folder of named objects that others may write to), and a
// launcher in another process that the guard is seen waiting for in the kernel, so that the
// launcher goes only then and only its going can end the wait.
#include "NativeUpdater/windows/InstanceLock.h"

#include <sys/stat.h>

#include <thread>

#include <gtest/gtest.h>

#include "tests/support/posix/ForkedHolder.h"
#include "tests/support/posix/LockWaiters.h"
#include "tests/support/posix/RuntimeFolder.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace veltrane::updater {
namespace {

using namespace veltrane::testing;

constexpr const char* kName = "VeltraneLauncher";

class UnusableObjectFolder : public RuntimeFolder {
protected:
    void SetUp() override {
        RuntimeFolder::SetUp();
        make_folder(objectFolder());
        ASSERT_EQ(::chmod(objectFolder().c_str(), 0770), 0);
    }
};

// Only "already exists" says that the launcher runs; a name that cannot be made says nothing
// of the kind, and the update goes ahead.
TEST_F(UnusableObjectFolder, ANameThatCannotBeMadeCountsAsFree) {
    ASSERT_EQ(win32::CreateMutexA(nullptr, win32::FALSE, kName), nullptr);
    ASSERT_EQ(win32::GetLastError(), win32::ERROR_ACCESS_DENIED);

    InstanceLock guard(kName);
    EXPECT_TRUE(guard.tryLock());
    EXPECT_TRUE(guard.unlock());
    EXPECT_TRUE(guard.tryLock()) << "a later attempt fails the same way and counts the same";
}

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

using GuardWait = RuntimeFolder;

TEST_F(GuardWait, EndsWhenTheLauncherLetsGoAndTheGuardHoldsTheNameThen) {
    for (const bool dies : {false, true}) {
        const char* what = dies ? "a launcher that dies" : "a launcher that lets go";
        ForkedHolder launcher(holdAsLauncher);
        ASSERT_EQ(launcher.report(), 'n') << what;
        InstanceLock guard(kName);
        EXPECT_FALSE(guard.tryLock()) << what;
        std::thread letGo([&] {
            EXPECT_TRUE(awaitLockWaiter(objectFile(kName).string())) << what;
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
