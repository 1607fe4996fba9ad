// The C runtime's file calls through the Win32 layer, and the errno their failures leave.
#include <cerrno>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/runtime.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Writes a file through the runtime's streams in several open modes and checks the bytes on disk
// after each close, since buffered bytes need not be there sooner. The failure tests clear errno
// before the call and compare it with plain numbers, which are the runtime's own values and not
// the host's constants.
class Runtime : public TempFolder {};

TEST_F(Runtime, WritesAndReadsAFile) {
    const std::u16string name = windows_path(u"\u00e4\u20ac\U0001D11E.bin");
    std::FILE* out = _wfopen(name.c_str(), u"wb");
    ASSERT_NE(out, nullptr) << errno;
    // Seven bytes with a NUL among them; binary mode must keep the newline as one byte.
    EXPECT_EQ(win32::fwrite("line\n\0x", 1, 7, out), 7u);
    EXPECT_EQ(win32::fclose(out), 0);
    EXPECT_EQ(read_file(std_path(u"\u00e4\u20ac\U0001D11E.bin")), std::string("line\n\0x", 7));

    std::FILE* update = _wfopen(name.c_str(), u"r+b");
    ASSERT_NE(update, nullptr) << errno;
    // "r+b" neither truncates nor creates, and starts at offset 0, so only the first letter
    // changes.
    EXPECT_EQ(win32::fwrite("L", 1, 1, update), 1u);
    EXPECT_EQ(win32::fclose(update), 0);
    EXPECT_EQ(read_file(std_path(u"\u00e4\u20ac\U0001D11E.bin")), std::string("Line\n\0x", 7));

    std::FILE* append = _wfopen(name.c_str(), u"ab");
    ASSERT_NE(append, nullptr) << errno;
    EXPECT_EQ(win32::fwrite("!", 1, 1, append), 1u);
    EXPECT_EQ(win32::fclose(append), 0);

    std::FILE* in = _wfopen(name.c_str(), u"rb");
    ASSERT_NE(in, nullptr) << errno;
    char buffer[16];
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 8u);
    EXPECT_EQ(std::string(buffer, 8), std::string("Line\n\0x!", 8));
    EXPECT_EQ(win32::fclose(in), 0);
}

TEST_F(Runtime, OpenFailuresSetTheRuntimesErrno) {
    write_file(std_path(u"file"), "bytes");
    struct Case {
        std::u16string_view name;
        std::u16string_view mode;
        int error;
    };
    // 2 is ENOENT and 22 is EINVAL. A file used as a folder must also give 2, where a POSIX open
    // would report ENOTDIR.
    const Case cases[] = {
        {u"missing", u"rb", 2},
        {u"missing/file", u"wb", 2},
        {u"file/name", u"wb", 2},
        {u"file", u"zb", 22},
        {u"file", u"", 22},
        {u"a?b", u"wb", 22},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(_wfopen(windows_path(c.name).c_str(), std::u16string(c.mode).c_str()), nullptr);
        EXPECT_EQ(errno, c.error) << std::string(c.name.begin(), c.name.end());
    }
}

TEST_F(Runtime, AFailedWriteSetsTheRuntimesErrno) {
    write_file(std_path(u"file"), "bytes");
    std::FILE* in = _wfopen(windows_path(u"file").c_str(), u"rb");
    ASSERT_NE(in, nullptr);
    errno = 0;
    EXPECT_EQ(win32::fwrite("x", 1, 1, in), 0u);
    // 9 is EBADF: the stream was opened for reading only.
    EXPECT_EQ(errno, 9);
    win32::fclose(in);
}

}  // namespace
}  // namespace win32
