#include <gtest/gtest.h>

#include "tests/win32/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

class Directory : public testing::TempFolderTest {};

TEST_F(Directory, CreatesAFolder) {
    ASSERT_TRUE(CreateDirectoryW(inFolder(u"new \u00e4\u20ac\U0001D11E").c_str(), nullptr));
    EXPECT_NE(GetFileAttributesW(inFolder(u"new \u00e4\u20ac\U0001D11E").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(Directory, CreateFailsAsWindowsDoes) {
    makeFolder(u"folder");
    writeFile(u"file", "bytes");
    struct Case {
        std::u16string_view name;
        DWORD error;
    };
    const Case cases[] = {
        {u"folder", ERROR_ALREADY_EXISTS},
        {u"file", ERROR_ALREADY_EXISTS},
        {u"missing/new", ERROR_PATH_NOT_FOUND},
        {u"file/new", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(CreateDirectoryW(inFolder(c.name).c_str(), nullptr));
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.name.begin(), c.name.end());
    }
}

TEST_F(Directory, RemovesAnEmptyFolder) {
    makeFolder(u"empty");
    ASSERT_TRUE(RemoveDirectoryW(inFolder(u"empty").c_str()));
    EXPECT_FALSE(exists(u"empty"));
}

TEST_F(Directory, RemoveFailsAsWindowsDoes) {
    makeFolder(u"full");
    writeFile(u"full/file", "bytes");
    writeFile(u"file", "bytes");
    struct Case {
        std::u16string_view name;
        DWORD error;
    };
    const Case cases[] = {
        {u"full", ERROR_DIR_NOT_EMPTY},
        {u"file", ERROR_DIRECTORY},
        {u"missing", ERROR_FILE_NOT_FOUND},
        {u"missing/folder", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(RemoveDirectoryW(inFolder(c.name).c_str()));
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.name.begin(), c.name.end());
    }
    EXPECT_EQ(readFile(u"full/file"), "bytes");
    EXPECT_EQ(readFile(u"file"), "bytes");
}

TEST_F(Directory, DeletesAFile) {
    writeFile(u"\u00e4\u20ac\U0001D11E", "bytes");
    ASSERT_TRUE(DeleteFileW(inFolder(u"\u00e4\u20ac\U0001D11E").c_str()));
    EXPECT_FALSE(exists(u"\u00e4\u20ac\U0001D11E"));
}

TEST_F(Directory, DeleteFailsAsWindowsDoes) {
    makeFolder(u"folder");
    writeFile(u"read-only", "bytes");
    makeReadOnly(u"read-only");
    struct Case {
        std::u16string_view name;
        DWORD error;
    };
    const Case cases[] = {
        {u"folder", ERROR_ACCESS_DENIED},
        {u"read-only", ERROR_ACCESS_DENIED},
        {u"missing", ERROR_FILE_NOT_FOUND},
        {u"missing/file", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(DeleteFileW(inFolder(c.name).c_str()));
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.name.begin(), c.name.end());
    }
    EXPECT_TRUE(exists(u"folder"));
    EXPECT_EQ(readFile(u"read-only"), "bytes");
}

}  // namespace
}  // namespace win32
