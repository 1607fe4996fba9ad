// The launcher's other calls: starting the updater with real processes, the skip switch and
// the log's path.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Utf.h"
#include "filesystem/known_folders.h"
#include "launcher/SkipUpdate.h"
#include "launcher/UpdateLog.h"
#include "launcher/UpdaterStart.h"
#include "tests/process/CurrentFolderTest.h"
#include "win32/errors.h"
#include "win32/sync.h"

namespace veltrane::launcher {
namespace {

using namespace veltrane::testing;

class UpdaterStartTest : public win32::testing::CurrentFolderTest {};

TEST_F(UpdaterStartTest, UpdaterGetsBothPathsThenTheArgumentsToHandBack) {
    const std::u16string updater = u"Z:" + windows_text(ARGV_RECORDER_PATH);
    const ProcessStart started =
        startUpdater(updater, u"C:\\Games\\Brick fall\\launcher.exe", u"C:\\new\\l.exe", {u"a \"b\"", u"", u"\\"});
    ASSERT_TRUE(started.started);
    EXPECT_EQ(started.error, 0u);
    // The recorder writes its arguments into its current directory, this test's folder.
    std::string expected;
    for (const char* argument : {"C:\\Games\\Brick fall\\launcher.exe", "C:\\new\\l.exe", "a \"b\"", "", "\\"})
        expected += std::string(argument) + '\0';
    expected = to_utf8(updater) + '\0' + expected;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string recorded;
    while (recorded != expected && std::chrono::steady_clock::now() < deadline) {
        if (stdfs::exists(std_path(u"recorded-argv"))) recorded = read_file(std_path(u"recorded-argv"));
        win32::Sleep(10);
    }
    EXPECT_EQ(recorded, expected);
}

TEST_F(UpdaterStartTest, UpdaterThatCannotStartReportsTheWindowsError) {
    write_file(std_path(u"text.exe"), "not a program\n");
    stdfs::permissions(std_path(u"text.exe"), stdfs::perms::owner_exec, stdfs::perm_options::add);
    struct Case {
        std::u16string updater;
        win32::DWORD error;
    };
    const Case cases[] = {
        {windows_path(u"missing updater.exe"), win32::ERROR_FILE_NOT_FOUND},
        {windows_path(), win32::ERROR_ACCESS_DENIED},
        {windows_path(u"text.exe"), win32::ERROR_BAD_EXE_FORMAT},
    };
    for (const Case& c : cases) {
        const ProcessStart started = startUpdater(c.updater, u"C:\\l.exe", u"C:\\n.exe", {});
        EXPECT_FALSE(started.started) << to_utf8(c.updater);
        EXPECT_EQ(started.error, c.error) << to_utf8(c.updater);
    }
}

TEST(SkipUpdateRequested, OnlyTheExactSwitchCounts) {
    using Args = std::vector<std::u16string>;
    EXPECT_TRUE(skipUpdateRequested({u"--skipUpdate"}));
    EXPECT_TRUE(skipUpdateRequested({u"C:\\l.exe", u"--channel", u"beta", u"--skipUpdate"}));
    EXPECT_TRUE(skipUpdateRequested({u"--skipUpdate", u"--x"}));
    for (const Args& args : {Args{}, Args{u"--skipupdate"}, Args{u"--skipUpdate=1"}, Args{u" --skipUpdate"},
                             Args{u"-skipUpdate"}, Args{u"skipUpdate"}})
        EXPECT_FALSE(skipUpdateRequested(args)) << (args.empty() ? std::string() : to_utf8(args[0]));
}

TEST(UpdateLogPath, IsWhereTheUpdaterWritesItsLog) {
    const filesystem::path folder = filesystem::game_data_folder();
    ASSERT_NE(folder, filesystem::path());
    EXPECT_EQ(to_utf8(updateLogPath()), (folder / "updateLog.txt").native_string());
}

}  // namespace
}  // namespace veltrane::launcher
