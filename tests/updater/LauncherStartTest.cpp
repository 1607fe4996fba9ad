// A launcher that cannot start: its Windows error comes back for the report. (Started
// launchers and their arguments: the end-to-end runs.)
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NativeUpdater/windows/LauncherStart.h"
#include "veltrane/common/Utf.h"
#include "tests/support/TempFolder.h"
#include "win32/errors.h"

namespace veltrane::updater {
namespace {

using namespace veltrane::testing;

class LauncherStartTest : public veltrane::testing::TempFolder {};

TEST_F(LauncherStartTest, LauncherThatCannotStartReportsTheWindowsError) {
    write_file(std_path(u"text.exe"), "not a program\n");
    stdfs::permissions(std_path(u"text.exe"), stdfs::perms::owner_exec, stdfs::perm_options::add);
    struct Case {
        std::u16string path;
        win32::DWORD error;
    };
    const Case cases[] = {
        {windows_path(u"missing.exe"), win32::ERROR_FILE_NOT_FOUND},
        {windows_path(u"text.exe"), win32::ERROR_BAD_EXE_FORMAT},
    };
    for (const Case& c : cases) {
        const ProcessStart started = startLauncher(c.path, {u"--skipUpdate"});
        EXPECT_FALSE(started.started) << to_utf8(c.path);
        EXPECT_EQ(started.error, c.error) << to_utf8(c.path);
    }
}

}  // namespace
}  // namespace veltrane::updater
