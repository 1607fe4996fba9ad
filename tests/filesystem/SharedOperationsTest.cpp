// create_directories, remove_if_exists and copy_file over the real Windows filesystem.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "filesystem/error_code.h"
#include "filesystem/windows/windows_filesystem.h"
#include "tests/support/TempFolder.h"
#include "win32/errors.h"

namespace veltrane::filesystem {
namespace {

using namespace veltrane::testing;

// create_directories gives the first when a file stands in the way and the second when the drive
// is missing.
const error_code kNotADirectory = make_portable_error(portable_error::not_a_directory);
const error_code kNoSuchFile = make_portable_error(portable_error::no_such_file_or_directory);

// Records the folders create_directories asks for, in order.
class recording_filesystem : public windows_filesystem {
public:
    // Records the request before forwarding it, so a creation that fails is listed too. The base
    // class still makes the folder, which the next level down needs.
    bool create_directory(const path& p, error_code& ec) override {
        created.push_back(p);
        return windows_filesystem::create_directory(p, ec);
    }
    std::vector<path> created;
};

class CreateDirectories : public TempFolder {
protected:
    recording_filesystem fs;
    // Starts as an error to show that success clears it.
    error_code ec = make_portable_error(portable_error::io_error);
};

TEST_F(CreateDirectories, ExistingDirectoryCreatesNothing) {
    EXPECT_TRUE(fs.create_directories(our_path(), ec));
    EXPECT_FALSE(ec);
    // An existing folder is recognised without trying to create it.
    EXPECT_TRUE(fs.created.empty());
}

TEST_F(CreateDirectories, CreatesTheMissingFoldersFromTheOutsideIn) {
    stdfs::create_directory(std_path("a"));
    const std::string deep = "a/" + kUmlaut + "/" + kEuro + "/" + kClef;
    EXPECT_TRUE(fs.create_directories(our_path(deep), ec));
    EXPECT_FALSE(ec) << ec.message();
    // "a" exists already, so three of the four levels are requested, each after its parent.
    const std::vector<path> expected = {our_path("a/" + kUmlaut), our_path("a/" + kUmlaut + "/" + kEuro),
                                        our_path(deep)};
    EXPECT_EQ(fs.created, expected);
    EXPECT_TRUE(stdfs::is_directory(std_path(deep)));
}

TEST_F(CreateDirectories, WorksOnTheNormalForm) {
    // The path is reduced to x/y before anything is created. Working through the text as written
    // would leave a folder "gone" behind.
    EXPECT_TRUE(fs.create_directories(our_path("x/./gone/../y"), ec));
    EXPECT_FALSE(ec);
    EXPECT_EQ(fs.created, (std::vector<path>{our_path("x"), our_path("x/y")}));
    EXPECT_FALSE(stdfs::exists(std_path("x/gone")));
}

TEST_F(CreateDirectories, FileInTheWayIsNotADirectory) {
    write_file(std_path("file"), "x");
    // For "file/sub/deeper" the nearest thing that exists is the file, and it is noticed before
    // any folder is requested.
    for (const char* target : {"file", "file/sub/deeper"}) {
        EXPECT_FALSE(fs.create_directories(our_path(target), ec)) << target;
        EXPECT_EQ(ec, kNotADirectory) << target;
    }
    EXPECT_TRUE(fs.created.empty());
}

TEST_F(CreateDirectories, RelativePathStartsAtTheCurrentDirectory) {
    // The current directory belongs to the whole process, so the guard comes before the change.
    const current_directory_guard guard;
    stdfs::current_path(std_path());
    EXPECT_TRUE(fs.create_directories(path("rel/" + kClef), ec));
    EXPECT_FALSE(ec);
    EXPECT_TRUE(stdfs::is_directory(std_path("rel/" + kClef)));
    // The requests carry absolute paths: the relative path is joined to the current directory
    // first.
    EXPECT_EQ(fs.created, (std::vector<path>{our_path("rel"), our_path("rel/" + kClef)}));
}

// Whether the current directory can be read is the platform's affair: this one cannot.
class no_current_directory : public windows_filesystem {
public:
    // A relative path needs this call before anything else, so its failure must reach the caller
    // of create_directories unchanged.
    path current_path(error_code& ec) override {
        ec = make_os_error(win32::ERROR_ACCESS_DENIED);
        return path();
    }
};

TEST(CreateDirectoriesWithoutCurrentDirectory, RelativePathFailsWithThatError) {
    no_current_directory fs;
    error_code ec;
    EXPECT_FALSE(fs.create_directories(path("rel"), ec));
    EXPECT_EQ(ec, make_os_error(win32::ERROR_ACCESS_DENIED));
}

TEST_F(CreateDirectories, MissingDriveIsNoSuchFileOrDirectory) {
    const std::string drive = missing_drive();
    // Neither the bare drive nor a path below it has an existing ancestor to start from, so the
    // search ends without a single creation request.
    for (const std::string& target : {drive, drive + "\\a\\b"}) {
        EXPECT_FALSE(fs.create_directories(path::from_windows_string(target), ec)) << target;
        EXPECT_EQ(ec, kNoSuchFile) << target << ": " << ec.message();
    }
    EXPECT_TRUE(fs.created.empty());
}

class RemoveIfExists : public TempFolder {
protected:
    windows_filesystem fs;
    error_code ec = make_portable_error(portable_error::io_error);
};

TEST_F(RemoveIfExists, NothingThereIsSuccess) {
    EXPECT_TRUE(fs.remove_if_exists(our_path("missing"), ec));
    EXPECT_FALSE(ec);
    // Windows has a different error for a missing parent folder than for a missing file, and both
    // must count as nothing there.
    EXPECT_TRUE(fs.remove_if_exists(our_path("missing/deeper"), ec));
    EXPECT_FALSE(ec);
}

TEST_F(RemoveIfExists, RemovesAFile) {
    write_file(std_path(kEuro), "x");
    EXPECT_TRUE(fs.remove_if_exists(our_path(kEuro), ec));
    EXPECT_FALSE(ec);
    EXPECT_FALSE(stdfs::exists(std_path(kEuro)));
}

TEST_F(RemoveIfExists, ADirectoryIsLeftToRemoveFileWhichRefuses) {
    stdfs::create_directory(std_path("dir"));
    EXPECT_FALSE(fs.remove_if_exists(our_path("dir"), ec));
    // The refusal by Windows is passed on with its own code, and the directory stays.
    EXPECT_EQ(ec, make_os_error(win32::ERROR_ACCESS_DENIED));
    EXPECT_TRUE(stdfs::is_directory(std_path("dir")));
}

// Fails every write as a full disk would.
class failing_write_filesystem : public windows_filesystem {
public:
    // Only writing is replaced. Files are still opened for real, so copy_file has something to
    // clean up when it gives up.
    bool write(file_handle&, const void*, std::size_t, error_code& ec) override {
        ec = make_portable_error(28);
        return false;
    }
};

class CopyFile : public TempFolder {
protected:
    // Every name in the folder, to check that nothing was left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        // The iterator yields names in no fixed order, so they are sorted before tests compare
        // them with a list.
        for (const auto& entry : stdfs::directory_iterator(std_path()))
            result.push_back(entry.path().filename().u8string());
        std::sort(result.begin(), result.end());
        return result;
    }

    windows_filesystem fs;
    error_code ec = make_portable_error(portable_error::io_error);
};

TEST_F(CopyFile, EmptySourceMakesAnEmptyTarget) {
    // With no bytes to write, the target must still come into being.
    write_file(std_path("empty"), "");
    EXPECT_TRUE(fs.copy_file(our_path("empty"), our_path("copy"), 0, ec));
    EXPECT_FALSE(ec);
    EXPECT_EQ(read_file(std_path("copy")), "");
    EXPECT_EQ(names(), (std::vector<std::string>{"copy", "empty"}));
}

TEST_F(CopyFile, ReplacesTheTargetAndLeavesNoTemporary) {
    std::string content;
    // The step of 7 is odd, so the content runs through all 256 byte values, repeating after 256
    // bytes. Zero bytes and line ends are among them, and a copy that treated the data as text
    // would alter it.
    for (int i = 0; i < 100000; ++i) content += static_cast<char>(i * 7);
    const std::string source = kUmlaut + ".bin";
    const std::string target = kClef + kEuro;
    write_file(std_path(source), content);
    write_file(std_path(target), "old content");
    // The third argument has every bit set here and is 0 in the other tests; the copy must succeed
    // with both.
    EXPECT_TRUE(fs.copy_file(our_path(source), our_path(target), 0xFFFFFFFF, ec));
    EXPECT_FALSE(ec);
    EXPECT_EQ(read_file(std_path(target)), content);
    EXPECT_EQ(read_file(std_path(source)), content);
    EXPECT_EQ(names(), (std::vector<std::string>{source, target}));
}

TEST_F(CopyFile, SourceThatCannotBeOpenedMakesNoTemporary) {
    EXPECT_FALSE(fs.copy_file(our_path("missing"), our_path("copy"), 0, ec));
    EXPECT_EQ(ec, make_portable_error(portable_error::no_such_file_or_directory));
    // The source is opened before a temporary is created, so this failure has nothing to clean up.
    EXPECT_TRUE(names().empty());
}

TEST_F(CopyFile, TargetFolderThatIsMissingFailsTheOpen) {
    write_file(std_path("source"), "abc");
    EXPECT_FALSE(fs.copy_file(our_path("source"), our_path("missing/copy"), 0, ec));
    // Compared with a condition rather than one exact code, so a code of another category that
    // maps to it passes too.
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_EQ(names(), (std::vector<std::string>{"source"}));
}

TEST_F(CopyFile, WriteFailureLeavesNoPartialTarget) {
    failing_write_filesystem failing;
    write_file(std_path("source"), "abc");
    write_file(std_path("target"), "old");
    EXPECT_FALSE(failing.copy_file(our_path("source"), our_path("target"), 0, ec));
    EXPECT_EQ(ec, make_portable_error(28));
    // The new data goes to a temporary that replaces the target only once it is complete, so a
    // failed write leaves the old content whole.
    EXPECT_EQ(read_file(std_path("target")), "old");
    EXPECT_EQ(names(), (std::vector<std::string>{"source", "target"}));
}

}  // namespace
}  // namespace veltrane::filesystem
