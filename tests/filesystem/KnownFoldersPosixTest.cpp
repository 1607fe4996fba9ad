// The well-known folders follow HOME and TMPDIR on POSIX, which only a POSIX test can set.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "filesystem/known_folders.h"
#include "filesystem/windows/windows_filesystem.h"
#include "tests/support/TempFolder.h"

namespace veltrane::filesystem {
namespace {

using namespace veltrane::testing;

// Sets an environment variable for the scope, or unsets it for nullopt.
class scoped_environment {
public:
    scoped_environment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~scoped_environment() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    scoped_environment(const scoped_environment&) = delete;
    scoped_environment& operator=(const scoped_environment&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

using KnownFoldersOnPosix = TempFolder;

TEST_F(KnownFoldersOnPosix, ApplicationDataIsTheHomeWhichWindowsCreates) {
    const scoped_environment home("HOME", std_path("home " + kClef).string());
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
        const scoped_environment variable("HOME", home);
        EXPECT_EQ(app_data_folder("brickfall"), path()) << home;
        EXPECT_EQ(game_data_folder(), path()) << home;
    }
    EXPECT_FALSE(stdfs::exists(std_path(long_name)));
}

TEST_F(KnownFoldersOnPosix, LongTemporaryFolderIsReadWhole) {
    const std::string name(200, 't');
    const scoped_environment tmpdir("TMPDIR", std_path(name + "/" + name).string());
    windows_filesystem fs;
    std::error_code ec = std::make_error_code(std::errc::io_error);
    EXPECT_EQ(fs.temp_directory_path(ec), our_path(name + "/" + name));
    EXPECT_FALSE(ec);
}

TEST_F(KnownFoldersOnPosix, TemporaryFolderDefaultsToTmp) {
    const scoped_environment tmpdir("TMPDIR", std::nullopt);
    windows_filesystem fs;
    std::error_code ec;
    EXPECT_EQ(fs.temp_directory_path(ec), path::from_windows_string("Z:\\tmp"));
    EXPECT_FALSE(ec);
}

}  // namespace
}  // namespace veltrane::filesystem
