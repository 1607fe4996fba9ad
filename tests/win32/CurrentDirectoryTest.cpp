// The current directory: its buffer protocol, relative names resolved against it, failures.
#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Moves the current directory around a temporary folder and checks the reported name, relative
// lookups and refused changes. This helper asks twice: a size of 0 yields the length with the
// terminator, the second call returns it without, and resize drops the extra unit. The directory
// belongs to the whole process, so the fixture saves it before a test and restores it afterwards.
// Expected names pass through fullPath, to be compared in their full form.
std::u16string currentDirectory() {
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    std::u16string text(needed, u'\0');
    text.resize(GetCurrentDirectoryW(needed, text.data()));
    return text;
}

// The full name must fit in MAX_PATH units with its terminator, as the returned count is taken for
// the length of the text.
std::u16string fullPath(const std::u16string& path) {
    char16_t buffer[MAX_PATH];
    return std::u16string(buffer, GetFullPathNameW(path.c_str(), MAX_PATH, buffer, nullptr));
}

class CurrentDirectory : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        original_ = currentDirectory();
        ASSERT_FALSE(original_.empty());
    }
    void TearDown() override {
        // Must come before the base class's TearDown, because Windows does not remove a folder
        // that is still a current directory.
        EXPECT_TRUE(SetCurrentDirectoryW(original_.c_str()));
        TempFolder::TearDown();
    }

    std::u16string original_;
};

TEST_F(CurrentDirectory, BufferProtocol) {
    ASSERT_TRUE(SetCurrentDirectoryW(windows_path().c_str()));
    const std::u16string expected = fullPath(windows_path());
    const auto length = static_cast<DWORD>(expected.size());
    // Too small: the length needed, terminator included, and the buffer untouched.
    EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), length + 1);
    // The '#' filling makes any write by the refused call below visible.
    std::u16string buffer(length + 1, u'#');
    // One unit short: a name of 10 units needs 11, so a buffer of 10 is refused and 11 returned.
    EXPECT_EQ(GetCurrentDirectoryW(length, buffer.data()), length + 1);
    EXPECT_EQ(buffer, std::u16string(length + 1, u'#'));
    // Large enough: the length without the terminator.
    EXPECT_EQ(GetCurrentDirectoryW(length + 1, buffer.data()), length);
    EXPECT_EQ(buffer, expected + u'\0');
}

TEST_F(CurrentDirectory, RelativeNamesResolveAgainstIt) {
    make_folder(std_path(u"\u00e4\u20ac\U0001D11E"));
    write_file(std_path(u"\u00e4\u20ac\U0001D11E/file"), "bytes");
    ASSERT_TRUE(SetCurrentDirectoryW(windows_path(u"\u00e4\u20ac\U0001D11E").c_str()));
    EXPECT_EQ(currentDirectory(), fullPath(windows_path(u"\u00e4\u20ac\U0001D11E")));
    EXPECT_EQ(GetFileAttributesW(u"file"), GetFileAttributesW(windows_path(u"\u00e4\u20ac\U0001D11E/file").c_str()));
    // ".." is itself resolved against the folder just entered, so it leads back to the fixture's
    // folder.
    ASSERT_TRUE(SetCurrentDirectoryW(u".."));
    EXPECT_EQ(currentDirectory(), fullPath(windows_path()));
}

TEST_F(CurrentDirectory, SetFailsAsWindowsDoes) {
    write_file(std_path(u"file"), "");
    struct Case {
        std::u16string name;
        DWORD error;
    };
    const Case cases[] = {
        {windows_path(u"file"), ERROR_DIRECTORY},
        {windows_path(u"missing"), ERROR_FILE_NOT_FOUND},
        {windows_path(u"missing/deeper"), ERROR_PATH_NOT_FOUND},
        {u"", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(SetCurrentDirectoryW(c.name.c_str()));
        EXPECT_EQ(GetLastError(), c.error) << c.name.size();
    }
    // None of the refused calls may have moved the process, so it is still where SetUp found it.
    EXPECT_EQ(currentDirectory(), original_);
}

}  // namespace
}  // namespace win32
