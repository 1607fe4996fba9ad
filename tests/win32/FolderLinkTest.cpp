// A link to a folder reads as a folder reparse point, is listed through, and is no file to
// delete, on both builds. Wine cannot make links (its CreateSymbolicLinkW makes nothing), so
// under it the test run makes one beforehand, from the POSIX side, in the folder that
// VELTRANE_TEST_LINKS names. Removing the link is left to the POSIX tests: Wine removes the
// link's target instead.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

class FolderLink : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        if (const char* prepared = std::getenv("VELTRANE_TEST_LINKS")) {
            links_ = std::filesystem::u8path(prepared);
        } else {
            links_ = std_path();
            make_folder(std_path(u"folder"));
            write_file(std_path(u"folder/file"), "bytes");
            std::error_code error;
            std::filesystem::create_directory_symlink("folder", std_path(u"folder-link"), error);
            if (error || !std::filesystem::is_symlink(std_path(u"folder-link"))) GTEST_SKIP() << "no links here";
        }
    }

    std::u16string inLinks(std::u16string_view name) const { return windows_text(links_ / name); }

    std::filesystem::path links_;
};

TEST_F(FolderLink, IsAFolderReparsePoint) {
    EXPECT_EQ(GetFileAttributesW(inLinks(u"folder-link").c_str()),
              FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FolderLink, ListsItsTarget) {
    WIN32_FIND_DATAW data{};
    const HANDLE search = FindFirstFileW((inLinks(u"folder-link") + u"\\*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << GetLastError();
    bool sawFile = false;
    do {
        sawFile = sawFile || std::u16string(data.cFileName) == u"file";
    } while (FindNextFileW(search, &data));
    EXPECT_TRUE(FindClose(search));
    EXPECT_TRUE(sawFile);
}

TEST_F(FolderLink, IsNoFileToDelete) {
    EXPECT_FALSE(DeleteFileW(inLinks(u"folder-link").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_NE(GetFileAttributesW(inLinks(u"folder-link").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace win32
