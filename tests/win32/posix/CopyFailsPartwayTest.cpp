// A copy that fails partway, as on a disk that fills up: a limit on the size of the files
// this process writes makes the write fail after some of the bytes, in a child of its own.
// CopyFileW removes what it wrote; a move to another file system leaves its target as it was.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/support/posix/ForkedHolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

class CopyFailsPartway : public TempFolder {};

TEST_F(CopyFailsPartway, LeavesNoPartialTarget) {
    write_file(std_path(u"source"), std::string(256 * 1024, 's'));
    for (const bool targetExists : {false, true}) {
        if (targetExists) write_file(std_path(u"target"), "target bytes");
        // 'r': refused and the target removed; 'p': a partial target left; 'c': copied.
        veltrane::testing::ForkedHolder copier([this] {
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            if (CopyFileW(windows_path(u"source").c_str(), windows_path(u"target").c_str(), FALSE)) return 'c';
            return std::filesystem::exists(std_path(u"target")) ? 'p' : 'r';
        });
        EXPECT_EQ(copier.report(), 'r') << (targetExists ? "onto an existing file" : "to a new name");
        EXPECT_EQ(read_file(std_path(u"source")).size(), 256u * 1024);
    }
}

// A move to another file system copies beside the target first: the target stays as it was,
// and so does the source, and nothing of the copy is left.
TEST_F(CopyFailsPartway, AMoveAcrossFileSystemsLeavesTheTargetAsItWas) {
    struct stat here {}, there {};
    if (::stat("/dev/shm", &there) != 0 || ::stat(std_path().c_str(), &here) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is on the temp folder's file system";
    const std::filesystem::path other = std::filesystem::path("/dev/shm") / std_path().filename();
    ASSERT_TRUE(std::filesystem::create_directory(other));
    write_file(std_path(u"source"), std::string(256 * 1024, 's'));
    write_file(other / "target", "target bytes");
    veltrane::testing::ForkedHolder mover([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::u16string target = windows_text(other / "target");
        return MoveFileExW(windows_path(u"source").c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)
                   ? 'm'
                   : 'r';
    });
    EXPECT_EQ(mover.report(), 'r');
    EXPECT_EQ(read_file(other / "target"), "target bytes");
    EXPECT_EQ(read_file(std_path(u"source")).size(), 256u * 1024);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(other)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"target"});
    std::filesystem::remove_all(other);
}

}  // namespace
}  // namespace win32
