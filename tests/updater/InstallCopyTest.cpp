// The install across volumes with real files: the copy beside the installed launcher, its
// rename into place, and the removal of what interrupted runs left.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "NativeUpdater/windows/InstallCopy.h"
#include "tests/updater/InstallCopyFixture.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace veltrane::updater {
namespace {

using namespace veltrane::testing;
using InstallCopy = InstallCopyFixture;

TEST_F(InstallCopy, PutsTheWholeNewVersionInPlaceAndRemovesTheSource) {
    ASSERT_TRUE(copyIntoPlace(source().c_str(), target().c_str())) << win32::GetLastError();
    EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), newBytes);
    EXPECT_FALSE(entry_exists(std_path(u"download/new \u00e4\u20ac\U0001D11E.exe")));
    EXPECT_EQ(gameFolder(), std::set<std::string>{"launcher.exe"});
}

TEST_F(InstallCopy, AReadOnlyNewVersionIsInstalledReplaceable) {
    make_read_only(std_path(u"download/new \u00e4\u20ac\U0001D11E.exe"));
    ASSERT_TRUE(copyIntoPlace(source().c_str(), target().c_str())) << win32::GetLastError();
    EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), newBytes);
    EXPECT_EQ(win32::GetFileAttributesW(target().c_str()) & win32::FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(gameFolder(), std::set<std::string>{"launcher.exe"});
}

TEST_F(InstallCopy, AFailedCopyLeavesTheInstalledFileAndNoCopy) {
    const std::u16string missing = windows_path(u"download/missing.exe");
    EXPECT_FALSE(copyIntoPlace(missing.c_str(), target().c_str()));
    EXPECT_EQ(win32::GetLastError(), win32::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), "old version");
    EXPECT_EQ(gameFolder(), std::set<std::string>{"launcher.exe"});
}

TEST_F(InstallCopy, RemovesOnlyTheCopiesOfItsOwnNaming) {
    for (const char16_t* name : {u"game/launcher.exe.123.partial", u"game/launcher.exe.7.partial",
                                 u"game/launcher.exe.partial", u"game/launcher.exe.x1.partial",
                                 u"game/launcher.exe.12.partial.keep", u"game/other.exe.12.partial",
                                 u"game/launcher.exe.backup"})
        write_file(std_path(name), "bytes");
    make_read_only(std_path(u"game/launcher.exe.7.partial"));
    make_folder(std_path(u"game/launcher.exe.99.partial"));
    removeInterruptedCopies(target().c_str());
    EXPECT_EQ(gameFolder(), (std::set<std::string>{"launcher.exe", "launcher.exe.partial", "launcher.exe.x1.partial",
                                                   "launcher.exe.12.partial.keep", "other.exe.12.partial",
                                                   "launcher.exe.backup", "launcher.exe.99.partial"}));
}

}  // namespace
}  // namespace veltrane::updater
