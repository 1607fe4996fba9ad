// What only our POSIX layer can bring about here: a disk that fills up during the copy (a
// file size limit makes its writes fail partway), an updater known to be alive, permission
// bits, and symbolic links (which Wine shows as the files they name).
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "NativeUpdater/windows/InstallCopy.h"
#include "NativeUpdater/windows/TransactionSystem.h"
#include "tests/updater/InstallCopyFixture.h"
#include "win32/errors.h"

namespace veltrane::updater {
namespace {

using namespace veltrane::testing;
using InstallCopy = InstallCopyFixture;

TEST_F(InstallCopy, ACopyThatRunsOutOfSpaceLeavesNoPartOfIt) {
    TransactionSystem system;
    system.createHardLink = [](const char16_t*, const char16_t*) {
        win32::SetLastError(win32::ERROR_NOT_SAME_DEVICE);
        return win32::FALSE;
    };
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    InstallSource source(download(), target(), backup(), system);
    const win32::BOOL prepared = source.prepare();
    const win32::DWORD error = win32::GetLastError();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(prepared);
    EXPECT_EQ(error, win32::ERROR_GEN_FAILURE);
    EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), "old version");
    EXPECT_EQ(read_file(downloaded()), newBytes);
    EXPECT_EQ(gameFolder(), std::set<std::string>{"launcher.exe"});
}

// A new version saved the ordinary way (0644) gets the installed launcher's permissions, on one
// volume and from another, so that it starts as the old one did.
TEST_F(InstallCopy, TheNewVersionGetsTheInstalledLaunchersPermissions) {
    for (const bool otherVolume : {false, true}) {
        write_file(downloaded(), newBytes);
        ::chmod(downloaded().c_str(), 0644);
        ::chmod(std_path(u"game/launcher.exe").c_str(), 0750);
        TransactionSystem system;
        if (otherVolume) {
            system.createHardLink = [](const char16_t*, const char16_t*) {
                win32::SetLastError(win32::ERROR_NOT_SAME_DEVICE);
                return win32::FALSE;
            };
        }
        InstallSource source(download(), target(), backup(), system);
        ASSERT_TRUE(source.prepare()) << win32::GetLastError();
        ASSERT_TRUE(source.install()) << win32::GetLastError();
        struct stat installed {};
        ASSERT_EQ(::stat(std_path(u"game/launcher.exe").c_str(), &installed), 0);
        EXPECT_EQ(installed.st_mode & 07777, 0750u) << otherVolume;
    }
}

// A new version that is a symbolic link installs a copy of what it names, whichever volume that
// lies on; the link goes as a renamed download would, and the file it names stays.
TEST_F(InstallCopy, ALinkAsTheNewVersionInstallsWhatItNames) {
    const std::filesystem::path link = std_path(u"download/link.exe");
    std::filesystem::create_symlink(downloaded(), link);
    const TransactionSystem system;
    InstallSource source(windows_path(u"download/link.exe"), target(), backup(), system);
    ASSERT_TRUE(source.prepare()) << win32::GetLastError();
    ASSERT_TRUE(source.install()) << win32::GetLastError();
    EXPECT_FALSE(std::filesystem::is_symlink(std_path(u"game/launcher.exe")));
    EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), newBytes);
    EXPECT_EQ(read_file(downloaded()), newBytes);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(gameFolder(), std::set<std::string>{"launcher.exe"});
}

// The test's own parent runs for as long as the test does: its copy is in use.
TEST_F(InstallCopy, KeepsTheCopyOfAnUpdaterThatStillRuns) {
    const std::string live = "launcher.exe." + std::to_string(::getppid()) + ".partial";
    write_file(std_path("game/" + live), "bytes");
    removeInterruptedCopies(target().c_str(), download().c_str());
    EXPECT_EQ(gameFolder(), (std::set<std::string>{"launcher.exe", live}));
}

}  // namespace
}  // namespace veltrane::updater
