// Moves between the temp folder and /dev/shm, where those are different file systems.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/win32/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

// Moves files from the temp folder to a folder on another file system, where a plain rename can't
// work and the move has to copy and then delete. SetUp makes that second folder in /dev/shm, or
// skips the test if both places share a device. The tests check what happens with and without
// leave to copy or replace, and that refused moves keep their source.
class MoveAcrossFileSystems : public testing::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        struct stat here {}, there {};
        // Differing device numbers are what makes two paths lie on different file systems.
        if (::stat("/dev/shm", &there) != 0 || ::stat(folder_.c_str(), &here) != 0 || here.st_dev == there.st_dev)
            GTEST_SKIP() << "/dev/shm is on the temp folder's file system";
        other_ = std::filesystem::path("/dev/shm") / folder_.filename();
        ASSERT_TRUE(std::filesystem::create_directory(other_));
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, and other_ is then still empty.
        if (!other_.empty()) std::filesystem::remove_all(other_);
        TempFolderTest::TearDown();
    }

    std::u16string onOther(std::u16string_view name) const { return windowsText(other_ / name); }
    bool leftTemporaryFiles() const {
        for (const auto& entry : std::filesystem::directory_iterator(other_)) {
            // rfind with position 0 can match only at the start, so this asks whether the name
            // begins with the prefix. Files named by any other scheme would go unnoticed.
            if (entry.path().filename().string().rfind(".moving-", 0) == 0) return true;
        }
        return false;
    }

    std::filesystem::path other_;
};

TEST_F(MoveAcrossFileSystems, FailsUnlessCopyingIsAllowed) {
    writeFile(u"file", "bytes");
    // Leave to replace a target is not leave to copy.
    EXPECT_FALSE(MoveFileExW(inFolder(u"file").c_str(), onOther(u"file").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(readFile(u"file"), "bytes");
    EXPECT_FALSE(std::filesystem::exists(other_ / "file"));
}

TEST_F(MoveAcrossFileSystems, CopiesBytesPermissionsAndTimeThenDeletesTheSource) {
    std::string bytes;
    // The cast keeps the low byte, so the pattern runs through all 256 values before it repeats; i
    // = 37 gives 259, stored as 3.
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);
    writeFile(u"\u00e4\u20ac\U0001D11E", bytes);
    const std::filesystem::path source = folder_ / u"\u00e4\u20ac\U0001D11E";
    std::filesystem::permissions(source, std::filesystem::perms(0640));
    // The first entry is the access time, the second the modification time. The file must already
    // be written, as writing would set a new time. 123456700 ns is a whole number of 100 ns steps,
    // the unit of a FILETIME.
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456700}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

    ASSERT_TRUE(MoveFileExW(inFolder(u"\u00e4\u20ac\U0001D11E").c_str(), onOther(u"moved").c_str(),
                            MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH));
    EXPECT_FALSE(std::filesystem::exists(source));
    struct stat moved {};
    ASSERT_EQ(::stat((other_ / "moved").c_str(), &moved), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(moved.st_mode & 07777, 0640u);
    EXPECT_EQ(moved.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(moved.st_mtim.tv_nsec, 123456700);
    EXPECT_EQ(moved.st_size, static_cast<off_t>(bytes.size()));
    EXPECT_EQ(std::filesystem::file_size(other_ / "moved"), bytes.size());
    EXPECT_FALSE(leftTemporaryFiles());
}

TEST_F(MoveAcrossFileSystems, ReplacesOnlyWhenAsked) {
    writeFile(u"file", "new");
    const std::filesystem::path target = other_ / "target";
    {
        // The stream is a temporary that closes at the end of the statement, so "old" is written
        // before the move.
        std::ofstream(target) << "old";
    }
    EXPECT_FALSE(MoveFileExW(inFolder(u"file").c_str(), onOther(u"target").c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(readFile(u"file"), "new");
    // A refused move must not leave a partial copy beside the target either.
    EXPECT_FALSE(leftTemporaryFiles());

    ASSERT_TRUE(MoveFileExW(inFolder(u"file").c_str(), onOther(u"target").c_str(),
                            MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    EXPECT_FALSE(exists(u"file"));
}

TEST_F(MoveAcrossFileSystems, AFolderStaysOnItsFileSystem) {
    makeFolder(u"folder");
    // MOVEFILE_COPY_ALLOWED covers files alone; a folder gets the same error as a move without the
    // flag.
    EXPECT_FALSE(MoveFileExW(inFolder(u"folder").c_str(), onOther(u"folder").c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    EXPECT_TRUE(exists(u"folder"));
}

TEST_F(MoveAcrossFileSystems, AMissingTargetFolderIsAMissingPath) {
    writeFile(u"file", "bytes");
    EXPECT_FALSE(MoveFileExW(inFolder(u"file").c_str(), onOther(u"missing/file").c_str(), MOVEFILE_COPY_ALLOWED));
    // The missing folder is reported, not the change of file system, although both apply.
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(readFile(u"file"), "bytes");
}

}  // namespace
}  // namespace win32
