// windows_filesystem::open_directory over real folders.
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "filesystem/error_code.h"
#include "filesystem/windows/windows_filesystem.h"
#include "tests/support/TempFolder.h"
#include "win32/errors.h"

namespace veltrane::filesystem {
namespace {

using namespace veltrane::testing;

// Lists real folders made in a temporary folder and checks the contract between open_directory,
// next() and at_end(). A listing that opened well delivers names until next() returns false with
// no error and an empty name, and only then is at_end() true. A listing that failed to open is
// still an object, but it is at its end from the start and its next() reports this error. The
// tests therefore tell a normal end from a failure by the error code, not by the return value.
const error_code kInvalidArgument = make_portable_error(portable_error::invalid_argument);

class DirectoryListing : public TempFolder {
protected:
    // Every name the listing delivers, sorted, until next() returns false; that call must
    // end the listing normally.
    std::vector<std::string> list(base_directory& listing) {
        // Uses the fixture's ec, so the listing must have been opened successfully, and it
        // consumes the listing: a second call on the same one would return no names.
        std::vector<std::string> names;
        std::string name;
        while (listing.next(ec, name)) {
            EXPECT_FALSE(ec);
            // Holds even for the last entry: with a single file, at_end() stays false after its
            // name is delivered and turns true only on the following next().
            EXPECT_FALSE(listing.at_end());
            names.push_back(name);
        }
        EXPECT_FALSE(ec) << ec.message();
        EXPECT_EQ(name, "");
        EXPECT_TRUE(listing.at_end());
        // The order in which a file system delivers names is not fixed, so tests compare sorted
        // lists. The sort is by bytes, which puts ".hidden" before "folder" and "folder" before
        // "one".
        std::sort(names.begin(), names.end());
        return names;
    }

    windows_filesystem fs;
    // Starts as an error so that a successful open_directory must clear it; otherwise the first
    // EXPECT_FALSE(ec) fails.
    error_code ec = make_portable_error(portable_error::io_error);
};

TEST_F(DirectoryListing, EmptyFolderEndsAtOnce) {
    const std::unique_ptr<base_directory> listing = fs.open_directory(our_path(), ec);
    ASSERT_NE(listing, nullptr);
    EXPECT_FALSE(ec);
    // Opening an empty folder does not yet count as reaching the end; that takes a call to next().
    EXPECT_FALSE(listing->at_end());
    std::string name = "left over";
    EXPECT_FALSE(listing->next(ec, name));
    EXPECT_FALSE(ec);
    EXPECT_EQ(name, "");
    EXPECT_TRUE(listing->at_end());
}

TEST_F(DirectoryListing, DeliversEveryEntryButDotAndDotDot) {
    write_file(std_path("one"), "1");
    write_file(std_path(".hidden"), "");
    stdfs::create_directory(std_path("folder"));
    // Lies one level down and must not show up, since a listing covers only the folder itself.
    write_file(std_path("folder/inside"), "");
    const std::unique_ptr<base_directory> listing = fs.open_directory(our_path(), ec);
    EXPECT_EQ(list(*listing), (std::vector<std::string>{".hidden", "folder", "one"}));
}

TEST_F(DirectoryListing, NamesComeInUtf8) {
    const std::vector<std::string> names = {kUmlaut, kEuro, kClef, "a " + kUmlaut + kEuro + kClef};
    for (const std::string& name : names) write_file(std_path(name), "");
    const std::unique_ptr<base_directory> listing = fs.open_directory(our_path(), ec);
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(list(*listing), expected);
}

TEST_F(DirectoryListing, NextAfterTheEndKeepsEnding) {
    write_file(std_path("only"), "");
    const std::unique_ptr<base_directory> listing = fs.open_directory(our_path(), ec);
    EXPECT_EQ(list(*listing), (std::vector<std::string>{"only"}));
    for (int i = 0; i < 3; ++i) {
        std::string name = "left over";
        // Seeds the very error a failed listing gives, so the check below proves that next()
        // clears it on every call past a normal end.
        ec = kInvalidArgument;
        EXPECT_FALSE(listing->next(ec, name));
        EXPECT_FALSE(ec);
        EXPECT_EQ(name, "");
        EXPECT_TRUE(listing->at_end());
    }
}

TEST_F(DirectoryListing, WhatIsNoFolderGivesAFailedListing) {
    write_file(std_path("file"), "");
    // Three ways to fail: nothing there, a file in place of a folder, and a name holding the byte
    // FF, which can never occur in UTF-8.
    for (const path& p : {our_path("missing"), our_path("file"), our_path("bad\xFF")}) {
        ec.clear();
        const std::unique_ptr<base_directory> listing = fs.open_directory(p, ec);
        ASSERT_NE(listing, nullptr);
        EXPECT_TRUE(ec) << p.native_string();
        EXPECT_TRUE(listing->at_end()) << p.native_string();
        std::string name = "left over";
        EXPECT_FALSE(listing->next(ec, name));
        // The cause is reported once, by open_directory. For the missing folder that was a Windows
        // error, yet next() answers invalid_argument, as it does for the other two.
        EXPECT_EQ(ec, kInvalidArgument);
        EXPECT_EQ(name, "");
    }
    ec.clear();
    fs.open_directory(our_path("missing"), ec);
    EXPECT_EQ(ec, make_os_error(win32::ERROR_PATH_NOT_FOUND));
    // ec still holds the Windows error from the call before, so it must be overwritten. The name
    // fails with a portable error, not with one from Windows.
    fs.open_directory(our_path("bad\xFF"), ec);
    EXPECT_EQ(ec, kInvalidArgument);
}

TEST_F(DirectoryListing, DriveRootHasNoDotEntries) {
    // No components and the temporary folder's own root: for a folder under C:\Users this is C:\.
    const path root(std::vector<std::string>{}, our_path().root());
    const std::unique_ptr<base_directory> listing = fs.open_directory(root, ec);
    EXPECT_FALSE(ec) << ec.message();
    const std::vector<std::string> names = list(*listing);
    // Windows delivers no "." and ".." for a drive root, so skipping the first two entries by
    // position would lose real names here.
    EXPECT_EQ(std::count(names.begin(), names.end(), "."), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
    // The top folder on the way to the temporary folder surely exists, so finding it exactly once
    // shows that the root was really read and no entry was repeated.
    EXPECT_EQ(std::count(names.begin(), names.end(), our_path().components().front()), 1);
}

}  // namespace
}  // namespace veltrane::filesystem
