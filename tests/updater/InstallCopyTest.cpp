// The new version made ready beside the installed launcher, with real files: renamed as it is
// on one volume, copied beside the launcher from another, and what interrupted runs left.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "NativeUpdater/windows/InstallCopy.h"
#include "NativeUpdater/windows/TransactionSystem.h"
#include "tests/updater/InstallCopyFixture.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/process.h"

namespace veltrane::updater {
namespace {

using namespace veltrane::testing;
using InstallCopy = InstallCopyFixture;

// The real system, but the link that tells the volume fails as across volumes.
TransactionSystem acrossVolumes() {
    TransactionSystem system;
    system.createHardLink = [](const char16_t*, const char16_t*) {
        win32::SetLastError(win32::ERROR_NOT_SAME_DEVICE);
        return win32::FALSE;
    };
    return system;
}

TEST_F(InstallCopy, OnOneVolumeTheNewVersionItselfIsRenamedIntoPlace) {
    const TransactionSystem system;
    InstallSource source(download(), target(), backup(), system);
    ASSERT_TRUE(source.prepare()) << win32::GetLastError();
    EXPECT_EQ(gameFolder(), std::set<std::string>{"launcher.exe"});
    EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), "old version");
    ASSERT_TRUE(source.install()) << win32::GetLastError();
    EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), newBytes);
    EXPECT_FALSE(entry_exists(downloaded()));
}

TEST_F(InstallCopy, FromAnotherVolumeTheCopyBesideIsRenamedIntoPlaceAndOnlyThenTheSourceGoes) {
    const TransactionSystem system = acrossVolumes();
    InstallSource source(download(), target(), backup(), system);
    ASSERT_TRUE(source.prepare()) << win32::GetLastError();
    // The old version stands while the whole copy waits beside it.
    EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), "old version");
    EXPECT_EQ(read_file(std_path("game/" + copyName())),
              newBytes);
    EXPECT_EQ(read_file(downloaded()), newBytes);
    ASSERT_TRUE(source.install()) << win32::GetLastError();
    EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), newBytes);
    EXPECT_FALSE(entry_exists(downloaded()));
    EXPECT_EQ(gameFolder(), std::set<std::string>{"launcher.exe"});
}

TEST_F(InstallCopy, AReadOnlyNewVersionIsInstalledReplaceable) {
    for (const bool otherVolume : {false, true}) {
        write_file(downloaded(), newBytes);
        make_read_only(downloaded());
        const TransactionSystem system = otherVolume ? acrossVolumes() : TransactionSystem();
        InstallSource source(download(), target(), backup(), system);
        ASSERT_TRUE(source.prepare()) << win32::GetLastError() << " " << otherVolume;
        ASSERT_TRUE(source.install()) << win32::GetLastError();
        EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), newBytes);
        EXPECT_EQ(win32::GetFileAttributesW(target().c_str()) & win32::FILE_ATTRIBUTE_READONLY, 0u) << otherVolume;
        EXPECT_EQ(gameFolder(), std::set<std::string>{"launcher.exe"});
    }
}

TEST_F(InstallCopy, WhatIsNotInstalledLeavesNoCopyAndTheDownloadAsItWas) {
    for (const bool otherVolume : {false, true}) {
        const TransactionSystem system = otherVolume ? acrossVolumes() : TransactionSystem();
        {
            const std::u16string missing = windows_path(u"download/missing.exe");
            InstallSource source(missing, target(), backup(), system);
            EXPECT_FALSE(source.prepare());
            EXPECT_EQ(win32::GetLastError(), win32::ERROR_FILE_NOT_FOUND);
        }
        {
            InstallSource source(download(), target(), backup(), system);
            ASSERT_TRUE(source.prepare()) << win32::GetLastError();
        }
        EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), "old version");
        EXPECT_EQ(read_file(downloaded()), newBytes);
        EXPECT_EQ(gameFolder(), std::set<std::string>{"launcher.exe"}) << otherVolume;
    }
}

TEST_F(InstallCopy, AFolderIsNeverInstalled) {
    make_folder(std_path(u"download/folder.exe"));
    const TransactionSystem system;
    InstallSource source(windows_path(u"download/folder.exe"), target(), backup(), system);
    EXPECT_FALSE(source.prepare());
    EXPECT_EQ(win32::GetLastError(), win32::ERROR_DIRECTORY_NOT_SUPPORTED);
}

// Leftovers are "<name>.<digits>.partial", the name compared as Windows compares names, of an
// updater that has ended (ids 0 and 4294967293 are no process's on either system); the new
// version is never one of them, whatever its name.
TEST_F(InstallCopy, RemovesOnlyTheCopiesOfEndedUpdaters) {
    const std::string own = std::to_string(win32::GetCurrentProcessId());
    for (const std::string& name : std::initializer_list<std::string>{"launcher.exe.0.partial", "LAUNCHER.EXE.4294967293.PARTIAL",
                                   "launcher.exe." + own + ".partial", "launcher.exe.4294967296.partial",
                                   "launcher.exe.partial", "launcher.exe.x1.partial", "launcher.exe.0.partial.keep",
                                   "other.exe.0.partial", "launcher.exe.backup", "launcher.exe.7.partial"})
        write_file(std_path("game/" + name), "bytes");
    make_read_only(std_path(u"game/launcher.exe.0.partial"));
    make_folder(std_path(u"game/launcher.exe.99.partial"));
    removeInterruptedCopies(target().c_str(), windows_path(u"game/launcher.exe.7.partial").c_str());
    EXPECT_EQ(gameFolder(), (std::set<std::string>{"launcher.exe", "launcher.exe.4294967296.partial",
                                                   "launcher.exe.partial", "launcher.exe.x1.partial",
                                                   "launcher.exe.0.partial.keep", "other.exe.0.partial",
                                                   "launcher.exe.backup", "launcher.exe.7.partial",
                                                   "launcher.exe.99.partial"}));
}

TEST_F(InstallCopy, ComparesNamesBeyondAsciiAsWindowsDoes) {
    write_file(std_path(u"game/l\u00e4uncher.exe"), "old version");
    write_file(std_path(u"game/L\u00c4UNCHER.EXE.0.partial"), "bytes");
    removeInterruptedCopies(windows_path(u"game/l\u00e4uncher.exe").c_str(), download().c_str());
    EXPECT_FALSE(entry_exists(std_path(u"game/L\u00c4UNCHER.EXE.0.partial")));
}

}  // namespace
}  // namespace veltrane::updater
