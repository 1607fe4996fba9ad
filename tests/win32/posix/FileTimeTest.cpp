// Exact file times, set through POSIX.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/files.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

class FileTime : public TempFolder {};

TEST_F(FileTime, CountsHundredNanosecondTicksSince1601) {
    write_file(std_path(u"file"), "");
    struct Case {
        struct timespec time;
        std::uint64_t ticks;
    };
    // The second row is the distance from 1601 to 1970 in ticks. One second adds 10000000 ticks
    // and 500 ns add 5, which gives the first row. In the third, 123456789 ns become 1234567
    // ticks, the last 89 ns being cut off. A time before 1970 counts down from the same base.
    const Case cases[] = {
        {{1, 500}, 116444736010000005},
        {{0, 0}, 116444736000000000},
        {{1700000000, 123456789}, 116444736000000000 + 17000000001234567},
        {{-1, 0}, 116444735990000000},
    };
    for (const Case& c : cases) {
        const struct timespec times[2] = {c.time, c.time};
        ASSERT_EQ(::utimensat(AT_FDCWD, std_path(u"file").c_str(), times, 0), 0);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExW(windows_path(u"file").c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(fileTimeTicks(data.ftLastWriteTime), c.ticks) << c.time.tv_sec;
        EXPECT_EQ(fileTimeTicks(data.ftLastAccessTime), c.ticks) << c.time.tv_sec;
    }
}

}  // namespace
}  // namespace win32
