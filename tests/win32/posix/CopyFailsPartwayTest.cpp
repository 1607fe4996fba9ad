// A copy that fails partway, as on a disk that fills up: a limit on the size of the files
// this process writes makes the write fail after some of the bytes, in a child of its own.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace win32
