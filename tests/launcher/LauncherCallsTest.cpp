// The launcher's other calls: an updater that cannot start, the skip switch, the log's
// path and its own. (A started updater and what it gets: the end-to-end runs.)
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrane/common/Utf.h"
#include "filesystem/known_folders.h"
#include "veltrane/launcher/CurrentExecutable.h"
#include "veltrane/launcher/SkipUpdate.h"
#include "veltrane/launcher/UpdateLog.h"
#include "veltrane/launcher/UpdaterStart.h"
#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/native_path.h"

namespace veltrane::launcher {
namespace {

using namespace veltrane::testing;

// Checks the launcher's small calls one by one: the error reported when an updater cannot be
// started, the exact spelling of the skip switch, and the paths of the update log and of the
// running program. Only the updater test needs files, so it alone uses a temporary folder.
class UpdaterStartTest : public veltrane::testing::TempFolder {};

TEST_F(UpdaterStartTest, UpdaterThatCannotStartReportsTheWindowsError) {
    write_file(std_path(u"text.exe"), "not a program\n");
    // With the execute permission set, the start fails over the file's content and not over
    // missing rights, which would give another error.
    stdfs::permissions(std_path(u"text.exe"), stdfs::perms::owner_exec, stdfs::perm_options::add);
    struct Case {
        std::u16string updater;
        win32::DWORD error;
    };
    const Case cases[] = {
        {windows_path(u"missing updater.exe"), win32::ERROR_FILE_NOT_FOUND},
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
    // Each near miss differs in one respect: letter case, an added value, a leading space or the
    // dashes. The empty list has no first argument, so the failure label must not read one.
    for (const Args& args : {Args{}, Args{u"--skipupdate"}, Args{u"--skipUpdate=1"}, Args{u" --skipUpdate"},
                             Args{u"-skipUpdate"}, Args{u"skipUpdate"}})
        EXPECT_FALSE(skipUpdateRequested(args)) << (args.empty() ? std::string() : to_utf8(args[0]));
}

TEST(UpdateLogPath, IsWhereTheUpdaterWritesItsLog) {
    const filesystem::path folder = filesystem::game_data_folder();
    // With an empty folder the expected path below would shrink to a bare file name, so this is
    // settled first.
    ASSERT_NE(folder, filesystem::path());
    EXPECT_EQ(to_utf8(updateLogPath()), (folder / "updateLog.txt").native_string());
}

TEST(CurrentExecutablePath, IsThisProgramsFile) {
    const std::u16string path = currentExecutablePath();
    // If the path had no backslash, npos plus one would wrap to zero and the whole path would be
    // taken as the name.
    const std::u16string name = path.substr(path.find_last_of(u'\\') + 1);
    EXPECT_TRUE(name == u"launcher_tests" || name == u"launcher_tests.exe") << to_utf8(path);
    EXPECT_TRUE(stdfs::is_regular_file(win32::nativePath(path))) << to_utf8(path);
}

}  // namespace
}  // namespace veltrane::launcher
