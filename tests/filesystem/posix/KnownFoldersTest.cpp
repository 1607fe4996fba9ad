// The well-known folders follow HOME and TMPDIR on POSIX, which only a POSIX test can set.
#include <string>

#include <gtest/gtest.h>

#include "filesystem/known_folders.h"
#include "filesystem/windows/windows_filesystem.h"
#include "tests/support/TempFolder.h"
#include "tests/support/posix/ScopedEnvironmentVariable.h"

namespace veltrane::filesystem {
namespace {

using namespace veltrane::testing;

using KnownFoldersOnPosix = TempFolder;

TEST_F(KnownFoldersOnPosix, ApplicationDataIsTheHomeWhichWindowsCreates) {
    const ScopedEnvironmentVariable home("HOME", std_path("home " + kClef).c_str());
    EXPECT_EQ(game_data_folder(), our_path("home " + kClef + "/.brickfall"));
    EXPECT_TRUE(stdfs::is_directory(std_path("home " + kClef)));
    EXPECT_FALSE(stdfs::exists(std_path("home " + kClef + "/.brickfall")));
}

// A home that Windows cannot name, because it does not fit Windows' buffer or is no absolute
// path: no folder at all, rather than one made of whatever the buffer held.
TEST_F(KnownFoldersOnPosix, HomeWindowsCannotNameGivesTheEmptyPath) {
    const std::string long_name(150, 'h');
    for (const std::string& home : {std_path(long_name + "/" + long_name).string(),
                                    std::string("relative/home")}) {
        const ScopedEnvironmentVariable variable("HOME", home.c_str());
        EXPECT_EQ(app_data_folder("brickfall"), path()) << home;
        EXPECT_EQ(game_data_folder(), path()) << home;
    }
    EXPECT_FALSE(stdfs::exists(std_path(long_name)));
}

TEST_F(KnownFoldersOnPosix, LongTemporaryFolderIsReadWhole) {
    const std::string name(200, 't');
    const ScopedEnvironmentVariable tmpdir("TMPDIR", std_path(name + "/" + name).c_str());
    windows_filesystem fs;
    error_code ec = make_portable_error(portable_error::io_error);
    EXPECT_EQ(fs.temp_directory_path(ec), our_path(name + "/" + name));
    EXPECT_FALSE(ec);
}

TEST_F(KnownFoldersOnPosix, TemporaryFolderDefaultsToTmp) {
    const ScopedEnvironmentVariable tmpdir("TMPDIR", nullptr);
    windows_filesystem fs;
    error_code ec;
    EXPECT_EQ(fs.temp_directory_path(ec), path::from_windows_string("Z:\\tmp"));
    EXPECT_FALSE(ec);
}

}  // namespace
}  // namespace veltrane::filesystem
