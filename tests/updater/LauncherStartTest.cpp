// The launcher's restart with real processes: a launcher that runs, and one that cannot
// start, whose Windows error comes back to the report.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NativeUpdater/windows/LauncherStart.h"
#include "common/Utf.h"
#include "tests/process/CurrentFolderTest.h"
#include "win32/errors.h"
#include "win32/sync.h"

namespace veltrane::updater {
namespace {

using namespace veltrane::testing;

class LauncherStartTest : public win32::testing::CurrentFolderTest {};

TEST_F(LauncherStartTest, StartedLauncherGetsItsArguments) {
    const ProcessStart started =
        startLauncher(u"Z:" + windows_text(ARGV_RECORDER_PATH), {u"a b", u"", u"--skipUpdate"});
    ASSERT_TRUE(started.started);
    EXPECT_EQ(started.error, 0u);
    // The recorder writes its arguments into its current directory, this test's folder.
    const std::string expected = to_utf8(u"Z:" + windows_text(ARGV_RECORDER_PATH)) + '\0' + "a b" + '\0' + '\0' +
                                 "--skipUpdate" + '\0';
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string recorded;
    while (recorded != expected && std::chrono::steady_clock::now() < deadline) {
        if (stdfs::exists(std_path(u"recorded-argv"))) recorded = read_file(std_path(u"recorded-argv"));
        win32::Sleep(10);
    }
    EXPECT_EQ(recorded, expected);
}

TEST_F(LauncherStartTest, LauncherThatCannotStartReportsTheWindowsError) {
    write_file(std_path(u"text.exe"), "not a program\n");
    stdfs::permissions(std_path(u"text.exe"), stdfs::perms::owner_exec, stdfs::perm_options::add);
    make_folder(std_path(u"folder.exe"));
    struct Case {
        std::u16string path;
        win32::DWORD error;
    };
    const Case cases[] = {
        {windows_path(u"missing.exe"), win32::ERROR_FILE_NOT_FOUND},
        {windows_path(u"folder.exe"), win32::ERROR_ACCESS_DENIED},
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
