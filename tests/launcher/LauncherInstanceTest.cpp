// The launcher's hold on its name, seen as the updater sees it: whether "VeltraneLauncher"
// can be created as a new object.
#include <gtest/gtest.h>

#include "common/LauncherContract.h"
#include "veltrane/launcher/LauncherInstance.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace veltrane::launcher {
namespace {

// What the updater's guard asks: does another holder exist? Keeps no handle.
bool nameTaken() {
    const win32::HANDLE handle = win32::CreateMutexA(nullptr, win32::FALSE, kLauncherInstanceName);
    const bool taken = win32::GetLastError() == win32::ERROR_ALREADY_EXISTS;
    if (handle != nullptr) win32::CloseHandle(handle);
    return taken;
}

TEST(LauncherInstance, HoldsTheNameUntilReleasedEarly) {
    ASSERT_FALSE(nameTaken());
    LauncherInstance instance;
    EXPECT_TRUE(instance.held());
    EXPECT_FALSE(instance.alreadyHeld());
    EXPECT_EQ(instance.error(), 0u);
    EXPECT_TRUE(nameTaken());
    instance.release();
    EXPECT_FALSE(instance.held());
    EXPECT_FALSE(nameTaken());
    instance.release();
    EXPECT_FALSE(nameTaken());
}

TEST(LauncherInstance, DestructionReleasesTheName) {
    { const LauncherInstance instance; }
    EXPECT_FALSE(nameTaken());
}

TEST(LauncherInstance, SaysWhenAnotherProcessHeldTheNameAlready) {
    const win32::HANDLE other = win32::CreateMutexA(nullptr, win32::FALSE, kLauncherInstanceName);
    ASSERT_NE(other, nullptr);
    {
        const LauncherInstance instance;
        EXPECT_TRUE(instance.held());
        EXPECT_TRUE(instance.alreadyHeld());
    }
    // The other holder keeps the name after this one has gone.
    EXPECT_TRUE(nameTaken());
    win32::CloseHandle(other);
    EXPECT_FALSE(nameTaken());
}

}  // namespace
}  // namespace veltrane::launcher
