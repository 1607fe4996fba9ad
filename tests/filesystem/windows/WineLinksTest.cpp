// How POSIX symbolic links look through Wine, which cannot make links of its own
// (CreateSymbolicLinkW succeeds without making anything, and setting reparse data is not
// supported): a link to a file is the file itself, a link to a folder is a folder with the
// reparse-point attribute but no reparse data, and a link whose target is gone is not there.
// The links are made beforehand (tests/filesystem/CMakeLists.txt), in the folder
// VELTRANE_POSIX_LINKS names.
#include <cstdlib>

#include <gtest/gtest.h>

#include "filesystem/error_code.h"
#include "filesystem/windows/reparse_point.h"
#include "filesystem/windows/win32_path.h"
#include "filesystem/windows/windows_filesystem.h"
#include "tests/support/PathPrinter.h"
#include "win32/errors.h"

namespace veltrane::filesystem {
namespace {

class WineLinks : public ::testing::Test {
protected:
    void SetUp() override {
        const char* folder = std::getenv("VELTRANE_POSIX_LINKS");
        if (folder == nullptr) GTEST_SKIP() << "VELTRANE_POSIX_LINKS names no folder of links";
        links_ = path::from_windows_string(std::string("Z:") + folder);
    }

    path link(const char* name) const { return links_ / name; }

    bool probe(const char* name) const {
        error_code text_ec;
        return is_link_or_mount_point(*to_wide_path(link(name), text_ec));
    }

    windows_filesystem fs;
    error_code ec = make_portable_error(portable_error::io_error);

private:
    path links_;
};

TEST_F(WineLinks, LinkToAFileIsTheFile) {
    for (const char* name : {"file-link", "relative-link"}) {
        EXPECT_EQ(fs.status(link(name), ec).type, file_type::regular) << name;
        EXPECT_EQ(fs.symlink_status(link(name), ec).type, file_type::regular) << name;
        EXPECT_FALSE(ec) << name;
        EXPECT_EQ(fs.file_size(link(name), ec), 4u) << name;
        EXPECT_FALSE(probe(name)) << name;
        EXPECT_EQ(fs.read_symlink(link(name), ec), path()) << name;
        EXPECT_EQ(ec, make_os_error(win32::ERROR_NOT_A_REPARSE_POINT)) << name;
    }
}

TEST_F(WineLinks, LinkToAFolderIsAReparsePointWithoutData) {
    EXPECT_EQ(fs.status(link("folder-link"), ec).type, file_type::directory);
    EXPECT_FALSE(ec);
    EXPECT_EQ(fs.symlink_status(link("folder-link"), ec).type, file_type::unknown);
    EXPECT_FALSE(ec);
    EXPECT_FALSE(probe("folder-link"));
    EXPECT_EQ(fs.read_symlink(link("folder-link"), ec), path());
    EXPECT_EQ(ec, make_os_error(win32::ERROR_NOT_A_REPARSE_POINT));
}

TEST_F(WineLinks, LinkWhoseTargetIsGoneIsNotThere) {
    EXPECT_EQ(fs.status(link("dangling"), ec).type, file_type::none);
    EXPECT_EQ(fs.symlink_status(link("dangling"), ec).type, file_type::none);
    EXPECT_FALSE(ec);
    ec = make_portable_error(portable_error::io_error);
    EXPECT_FALSE(fs.exists(link("dangling"), ec));
    EXPECT_EQ(ec, make_portable_error(portable_error::io_error));
    EXPECT_EQ(fs.read_symlink(link("dangling"), ec), path());
    EXPECT_EQ(ec, make_os_error(win32::ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace veltrane::filesystem
