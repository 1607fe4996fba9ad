// GetFullPathNameW: lexical, completed from the current directory, its buffer protocol.
#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Checks how GetFullPathNameW turns text into a full path. fullPath() wraps the call for the table
// tests, while the buffer test calls the function directly to see its return values and file part.
// Absolute paths are tested without a fixture, since their result depends on the text alone.
// Relative ones need FullPathFromCurrentDirectory, which moves the process into a known folder and
// puts the old one back afterwards.
std::u16string fullPath(const std::u16string& path) {
    char16_t buffer[MAX_PATH];
    // On success the return value is the length without the null, which is the count the string
    // needs. This holds for results that fit MAX_PATH with their null.
    return std::u16string(buffer, GetFullPathNameW(path.c_str(), MAX_PATH, buffer, nullptr));
}

// The last name loses all its trailing dots and spaces, so "b. ." becomes "b" and "..." becomes
// nothing, leaving the separator. A name in the middle loses a single dot and keeps its spaces:
// "a." becomes "a", "..." becomes "..". Going up stops at the drive's root or at the server's
// share.
TEST(FullPath, IsLexical) {
    struct Case {
        std::u16string_view text;
        std::u16string_view full;
    };
    // Drives and servers need not exist.
    const Case cases[] = {
        {u"C:\\a\\..\\b", u"C:\\b"},
        {u"C:/a//b/", u"C:\\a\\b\\"},
        {u"C:\\a\\.\\b\\.", u"C:\\a\\b"},
        {u"C:\\a\\b\\..\\", u"C:\\a\\"},
        {u"C:\\..\\..", u"C:\\"},
        {u"C:\\missing\\..\\x", u"C:\\x"},
        {u"C:\\a\\b. .", u"C:\\a\\b"},
        {u"C:\\a.\\b", u"C:\\a\\b"},
        {u"C:\\a\\...", u"C:\\a\\"},
        {u"C:\\a\\b  \\c", u"C:\\a\\b  \\c"},
        // The last name is trimmed once "." and ".." are resolved.
        {u"C:\\x\\a..\\.", u"C:\\x\\a"},
        {u"C:\\x\\a \\.", u"C:\\x\\a"},
        {u"C:\\x\\a..\\b\\..", u"C:\\x\\a"},
        {u"C:\\x\\a..\\.\\", u"C:\\x\\a.\\"},
        {u"C:\\...\\b", u"C:\\..\\b"},
        {u"C:\\a\\*", u"C:\\a\\*"},
        {u"\\\\server\\share\\..\\x", u"\\\\server\\share\\x"},
        {u"\\\\server\\share\\a\\", u"\\\\server\\share\\a\\"},
        {u"\\\\?\\C:\\a\\..\\b", u"\\\\?\\C:\\b"},
        {u"C:\\\u00e4\\\u20ac\\\U0001D11E", u"C:\\\u00e4\\\u20ac\\\U0001D11E"},
    };
    for (const Case& c : cases) EXPECT_EQ(fullPath(std::u16string(c.text)), c.full);
}

class FullPathFromCurrentDirectory : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        // With no buffer the call returns the size needed including the null, with one the length
        // without it. For "C:\work" that is 8, then 7, so the second resize drops the null.
        original_.resize(GetCurrentDirectoryW(0, nullptr));
        original_.resize(GetCurrentDirectoryW(static_cast<DWORD>(original_.size()), original_.data()));
        make_folder(std_path(u"folder"));
        ASSERT_TRUE(SetCurrentDirectoryW(windows_path(u"folder").c_str()));
        current_ = fullPath(windows_path(u"folder"));
    }
    void TearDown() override {
        // The current directory belongs to the whole process, and Windows won't remove a folder
        // that is some process's current one, so it is restored before the base class tears down.
        EXPECT_TRUE(SetCurrentDirectoryW(original_.c_str()));
        TempFolder::TearDown();
    }

    std::u16string original_;
    std::u16string current_;
};

TEST_F(FullPathFromCurrentDirectory, CompletesRelativeText) {
    const std::u16string drive = current_.substr(0, 2);
    struct Case {
        std::u16string text;
        std::u16string full;
    };
    // "C:x" without a separator continues from the current directory of that drive, whereas "\a\b"
    // takes over nothing but the drive.
    const Case cases[] = {
        {u"x", current_ + u"\\x"},
        {u"a\\..\\x\\", current_ + u"\\x\\"},
        {u".", current_},
        {u"..", fullPath(windows_path())},
        {drive + u"x", current_ + u"\\x"},
        {u"\\a\\b", drive + u"\\a\\b"},
    };
    for (const Case& c : cases) EXPECT_EQ(fullPath(c.text), c.full) << c.text.size();
}

TEST_F(FullPathFromCurrentDirectory, BufferProtocolAndFilePart) {
    const std::u16string expected = current_ + u"\\name.txt";
    const auto length = static_cast<DWORD>(expected.size());
    std::u16string buffer(length + 1, u'#');
    char16_t* filePart = nullptr;
    // One unit short: a full path of 20 units in a buffer of 20 returns 21, the size needed, and
    // leaves the buffer alone. With 21 the call returns 20.
    EXPECT_EQ(GetFullPathNameW(u"name.txt", length, buffer.data(), &filePart), length + 1);
    EXPECT_EQ(buffer, std::u16string(length + 1, u'#'));
    EXPECT_EQ(GetFullPathNameW(u"name.txt", length + 1, buffer.data(), &filePart), length);
    EXPECT_EQ(buffer, expected + u'\0');
    ASSERT_NE(filePart, nullptr);
    EXPECT_EQ(std::u16string(filePart), u"name.txt");

    // This result is shorter than the previous one, whose tail is still in the buffer, so just the
    // returned length is compared. A path that ends in a separator has no file part.
    const DWORD folderLength = GetFullPathNameW(u"sub\\", length + 1, buffer.data(), &filePart);
    EXPECT_EQ(buffer.substr(0, folderLength), current_ + u"\\sub\\");
    EXPECT_EQ(filePart, nullptr);
}

}  // namespace
}  // namespace win32
