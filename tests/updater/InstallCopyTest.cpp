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
#include "win32/scoped_handle.h"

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

// Leftovers are "~nu<hex digits>" and earlier versions' "<name>.<digits>.partial", the name
// compared as Windows compares names, of an updater that has ended (ids 0 and 4294967293 are no
// process's on either system, nor 4294967294); the new version is never one of them, whatever its name, and a
// folder is never one.
TEST_F(InstallCopy, RemovesOnlyTheCopiesOfEndedUpdaters) {
    const std::string own = std::to_string(win32::GetCurrentProcessId());
    const std::set<std::string> removed = {"launcher.exe.0.partial", "LAUNCHER.EXE.4294967293.PARTIAL",
                                           "launcher.exe." + own + ".partial", "~nu0", "~NUfffffffd", copyName()};
    const std::set<std::string> kept = {"launcher.exe", "launcher.exe.4294967296.partial", "launcher.exe.partial",
                                        "launcher.exe.x1.partial", "launcher.exe.0.partial.keep", "launcher.exe10.partial",
                                        "launcher.exe.0.old.exe", "other.exe.0.partial", "launcher.exe.backup",
                                        "launcher.exe.7.partial", "~nu", "~nu1G", "~nu100000000", "~nu0.exe", "~n0",
                                        "x~nu0"};
    for (const std::string& name : removed) write_file(std_path("game/" + name), "bytes");
    for (const std::string& name : kept) write_file(std_path("game/" + name), "bytes");
    make_read_only(std_path(u"game/launcher.exe.0.partial"));
    make_folder(std_path(u"game/launcher.exe.4294967294.partial"));
    make_folder(std_path(u"game/~nuFFFFFFFE"));
    EXPECT_TRUE(removeInterruptedCopies(target().c_str(), windows_path(u"game/launcher.exe.7.partial").c_str()));
    std::set<std::string> left = kept;
    left.insert({"launcher.exe.4294967294.partial", "~nuFFFFFFFE"});
    EXPECT_EQ(gameFolder(), left);
}

// A leftover that another program holds without sharing deletion stays, and the answer is the
// delete's error, not the listing's end.
TEST_F(InstallCopy, AHeldLeftoverStaysWithTheDeletesError) {
    write_file(std_path(u"game/~nu0"), "bytes");
    write_file(std_path(u"game/~nuFFFFFFFD"), "bytes");
    const win32::FileHandle holder(win32::CreateFileW(windows_path(u"game/~nu0").c_str(), win32::GENERIC_READ,
                                                      win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE, nullptr,
                                                      win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.valid()) << win32::GetLastError();
    EXPECT_FALSE(removeInterruptedCopies(target().c_str(), download().c_str()));
    EXPECT_EQ(win32::GetLastError(), win32::ERROR_SHARING_VIOLATION);
    EXPECT_EQ(gameFolder(), (std::set<std::string>{"launcher.exe", "~nu0"}));
}

// A holder that shares reading and writing but not deletion would stop the install's rename:
// the flush waits for it as well.
TEST_F(InstallCopy, TheFlushWaitsForAHolderThatDoesNotShareDeletion) {
    const win32::FileHandle holder(win32::CreateFileW(download().c_str(), win32::GENERIC_READ,
                                                      win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE, nullptr,
                                                      win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.valid()) << win32::GetLastError();
    EXPECT_FALSE(flushFile(download().c_str()));
    EXPECT_EQ(win32::GetLastError(), win32::ERROR_SHARING_VIOLATION);
}

// Only another volume refuses the link with ERROR_NOT_SAME_DEVICE; a volume without links
// answers otherwise, and there the new version itself is renamed into place.
TEST_F(InstallCopy, OnAVolumeWithoutLinksTheNewVersionIsRenamed) {
    TransactionSystem system;
    system.createHardLink = [](const char16_t*, const char16_t*) {
        win32::SetLastError(win32::ERROR_INVALID_FUNCTION);
        return win32::FALSE;
    };
    InstallSource source(download(), target(), backup(), system);
    ASSERT_TRUE(source.prepare()) << win32::GetLastError();
    EXPECT_EQ(gameFolder(), std::set<std::string>{"launcher.exe"});
    ASSERT_TRUE(source.install()) << win32::GetLastError();
    EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), newBytes);
    EXPECT_FALSE(entry_exists(downloaded()));
}

// The installed launcher given as its own new version, by any name, or a new version at the
// backup's name, is refused at once and nothing is touched.
TEST_F(InstallCopy, RefusesTheInstalledLauncherByAnyName) {
    write_file(std_path(u"game/launcher.exe.backup"), newBytes);
    ASSERT_TRUE(win32::CreateHardLinkW(windows_path(u"game/second name.exe").c_str(), target().c_str(), nullptr));
    const TransactionSystem system;
    for (const std::u16string& newFile : {target(), windows_path(u"game/./launcher.exe"),
                                          windows_path(u"game/second name.exe"), backup()}) {
        InstallSource source(newFile, target(), backup(), system);
        EXPECT_FALSE(source.prepare());
        EXPECT_EQ(win32::GetLastError(), win32::ERROR_INVALID_PARAMETER);
        EXPECT_EQ(source.failure(), InstallSource::Failure::InstalledItself);
    }
    EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), "old version");
    EXPECT_EQ(read_file(std_path(u"game/launcher.exe.backup")), newBytes);
    EXPECT_EQ(gameFolder(), (std::set<std::string>{"launcher.exe", "launcher.exe.backup", "second name.exe"}));
}

TEST_F(InstallCopy, ComparesNamesBeyondAsciiAsWindowsDoes) {
    write_file(std_path(u"game/l\u00e4uncher.exe"), "old version");
    write_file(std_path(u"game/L\u00c4UNCHER.EXE.0.partial"), "bytes");
    removeInterruptedCopies(windows_path(u"game/l\u00e4uncher.exe").c_str(), download().c_str());
    EXPECT_FALSE(entry_exists(std_path(u"game/L\u00c4UNCHER.EXE.0.partial")));
}

}  // namespace
}  // namespace veltrane::updater
