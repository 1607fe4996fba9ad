// CreateDirectoryW, RemoveDirectoryW and DeleteFileW on real folders and files, and failures.
#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Creates and removes entries in a temporary folder through the Win32 calls and checks the outcome
// on disk. The successful cases look the entry up afterwards; the failing ones run a table of
// names against the expected GetLastError codes. The tables for removing and deleting are followed
// by a check that refused calls left the existing entries in place.
class Directory : public TempFolder {};

TEST_F(Directory, CreatesAFolder) {
    ASSERT_TRUE(CreateDirectoryW(windows_path(u"new \u00e4\u20ac\U0001D11E").c_str(), nullptr));
    EXPECT_NE(GetFileAttributesW(windows_path(u"new \u00e4\u20ac\U0001D11E").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(Directory, CreateFailsAsWindowsDoes) {
    make_folder(std_path(u"folder"));
    write_file(std_path(u"file"), "bytes");
    struct Case {
        std::u16string_view name;
        DWORD error;
    };
    // Any entry of that name blocks the creation, be it a folder or a file. Only the last part of
    // a path is created, so a parent that is missing, or is a file, counts as a path not found.
    const Case cases[] = {
        {u"folder", ERROR_ALREADY_EXISTS},
        {u"file", ERROR_ALREADY_EXISTS},
        {u"missing/new", ERROR_PATH_NOT_FOUND},
        {u"file/new", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Neighbouring rows share an error code, so it is cleared to make each call set its own.
        SetLastError(0);
        EXPECT_FALSE(CreateDirectoryW(windows_path(c.name).c_str(), nullptr));
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.name.begin(), c.name.end());
    }
}

TEST_F(Directory, RemovesAnEmptyFolder) {
    make_folder(std_path(u"empty"));
    ASSERT_TRUE(RemoveDirectoryW(windows_path(u"empty").c_str()));
    EXPECT_FALSE(entry_exists(std_path(u"empty")));
}

TEST_F(Directory, RemoveFailsAsWindowsDoes) {
    make_folder(std_path(u"full"));
    // This one file is what makes "full" non-empty and its removal fail.
    write_file(std_path(u"full/file"), "bytes");
    write_file(std_path(u"file"), "bytes");
    struct Case {
        std::u16string_view name;
        DWORD error;
    };
    // RemoveDirectoryW refuses a file with ERROR_DIRECTORY, whereas DeleteFileW refuses a folder
    // with ERROR_ACCESS_DENIED, as the table in DeleteFailsAsWindowsDoes has it.
    const Case cases[] = {
        {u"full", ERROR_DIR_NOT_EMPTY},
        {u"file", ERROR_DIRECTORY},
        {u"missing", ERROR_FILE_NOT_FOUND},
        {u"missing/folder", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(RemoveDirectoryW(windows_path(c.name).c_str()));
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.name.begin(), c.name.end());
    }
    // A refused removal must not have emptied the folder first, nor deleted the file given in a
    // folder's place.
    EXPECT_EQ(read_file(std_path(u"full/file")), "bytes");
    EXPECT_EQ(read_file(std_path(u"file")), "bytes");
}

TEST_F(Directory, DeletesAFile) {
    write_file(std_path(u"\u00e4\u20ac\U0001D11E"), "bytes");
    ASSERT_TRUE(DeleteFileW(windows_path(u"\u00e4\u20ac\U0001D11E").c_str()));
    EXPECT_FALSE(entry_exists(std_path(u"\u00e4\u20ac\U0001D11E")));
}

TEST_F(Directory, DeleteFailsAsWindowsDoes) {
    make_folder(std_path(u"folder"));
    write_file(std_path(u"read-only"), "bytes");
    make_read_only(std_path(u"read-only"));
    struct Case {
        std::u16string_view name;
        DWORD error;
    };
    // An existing folder and a read-only file give the same code, so a caller cannot tell them
    // apart by the error alone.
    const Case cases[] = {
        {u"folder", ERROR_ACCESS_DENIED},
        {u"read-only", ERROR_ACCESS_DENIED},
        {u"missing", ERROR_FILE_NOT_FOUND},
        {u"missing/file", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(DeleteFileW(windows_path(c.name).c_str()));
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.name.begin(), c.name.end());
    }
    // Both refused entries must still exist, the read-only file with its bytes.
    EXPECT_TRUE(entry_exists(std_path(u"folder")));
    EXPECT_EQ(read_file(std_path(u"read-only")), "bytes");
}

}  // namespace
}  // namespace win32
