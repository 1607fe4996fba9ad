// A second name of a file, which tells the updater that two paths lie on one volume.
#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Gives a file a second name with CreateHardLinkW and checks that both names reach the same
// content, that deleting one leaves the other, and which errors refused links report.
class HardLink : public TempFolder {};

TEST_F(HardLink, NamesTheSameFileTwice) {
    write_file(std_path(u"file"), "bytes");
    // The new name comes first, the existing file second.
    ASSERT_TRUE(CreateHardLinkW(windows_path(u"second \u00e4\u20ac\U0001D11E").c_str(), windows_path(u"file").c_str(),
                                nullptr))
        << GetLastError();
    // Writing through the first name and reading through the second tells a link from a copy,
    // which would still hold "bytes".
    write_file(std_path(u"file"), "changed");
    EXPECT_EQ(read_file(std_path(u"second \u00e4\u20ac\U0001D11E")), "changed");
    ASSERT_TRUE(DeleteFileW(windows_path(u"second \u00e4\u20ac\U0001D11E").c_str()));
    EXPECT_EQ(read_file(std_path(u"file")), "changed");
}

TEST_F(HardLink, Failures) {
    write_file(std_path(u"file"), "bytes");
    write_file(std_path(u"taken"), "other");
    struct Case {
        const char16_t* name;
        const char16_t* existing;
        DWORD error;
    };
    // A missing file and a missing folder give different errors, and a missing folder gives the
    // same one on either side.
    for (const Case& c : {Case{u"taken", u"file", ERROR_ALREADY_EXISTS}, Case{u"new", u"missing", ERROR_FILE_NOT_FOUND},
                          Case{u"no-folder/new", u"file", ERROR_PATH_NOT_FOUND},
                          Case{u"new", u"no-folder/file", ERROR_PATH_NOT_FOUND}}) {
        EXPECT_FALSE(CreateHardLinkW(windows_path(c.name).c_str(), windows_path(c.existing).c_str(), nullptr));
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }
    // The refused link must not have replaced the file that already had the name.
    EXPECT_EQ(read_file(std_path(u"taken")), "other");
}

}  // namespace
}  // namespace win32
