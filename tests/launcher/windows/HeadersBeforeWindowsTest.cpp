// Every header of the launcher library, then <windows.h> whole: the library's headers must
// leave nothing that its macros would rewrite. (HeadersAfterWindowsTest.cpp has the other
// order.)
#include "veltrane/launcher/CurrentExecutable.h"
#include "veltrane/launcher/LastUpdate.h"
#include "veltrane/launcher/LauncherInstance.h"
#include "veltrane/launcher/SkipUpdate.h"
#include "veltrane/launcher/UpdateLog.h"
#include "veltrane/launcher/UpdaterStart.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(LauncherHeadersBeforeWindows, HeldNameIsTheMutexWindowsOpens) {
    veltrane::launcher::LauncherInstance instance;
    ASSERT_TRUE(instance.held());
    const HANDLE opened = ::OpenMutexA(SYNCHRONIZE, FALSE, "VeltraneLauncher");
    EXPECT_NE(opened, nullptr);
    if (opened != nullptr) ::CloseHandle(opened);
    instance.release();
    EXPECT_EQ(::OpenMutexA(SYNCHRONIZE, FALSE, "VeltraneLauncher"), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
