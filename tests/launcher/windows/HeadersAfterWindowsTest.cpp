// A launcher includes <windows.h> first, whole, with its macros (FALSE, MAX_PATH, ERROR_*,
// min and max), and then every header of the launcher library: they must compile after it
// and name none of its types. (HeadersBeforeWindowsTest.cpp has the other order.)
#include <windows.h>

#include "veltrane/launcher/CurrentExecutable.h"
#include "veltrane/launcher/LastUpdate.h"
#include "veltrane/launcher/LauncherInstance.h"
#include "veltrane/launcher/SkipUpdate.h"
#include "veltrane/launcher/UpdateLog.h"
#include "veltrane/launcher/UpdaterStart.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(LauncherHeadersAfterWindows, OwnPathIsWhatWindowsNames) {
    wchar_t module[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(veltrane::launcher::currentExecutablePath(), std::u16string(module, module + length));
    const std::u16string log = veltrane::launcher::updateLogPath();
    EXPECT_EQ(veltrane::launcher::updateLogNativePath().wstring(), std::wstring(log.begin(), log.end()));
}

}  // namespace
