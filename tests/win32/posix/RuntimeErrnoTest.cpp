// Runtime failures whose POSIX errno differs from the Windows runtime's number, and the
// standard-error text, which Wine's console cannot show the test.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/runtime.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

class RuntimeErrno : public TempFolder {};

TEST_F(RuntimeErrno, UsesTheWindowsNumbering) {
    make_folder(std_path(u"folder"));
    ASSERT_EQ(::symlink("loop", std_path(u"loop").c_str()), 0);
    struct Case {
        std::u16string name;
        std::u16string_view mode;
        int error;
    };
    const Case cases[] = {
        {u"folder", u"rb", 13},
        {u"folder", u"wb", 13},
        {std::u16string(300, u'n'), u"rb", 38},
        {u"loop", u"rb", 114},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(_wfopen(windows_path(c.name).c_str(), std::u16string(c.mode).c_str()), nullptr);
        EXPECT_EQ(errno, c.error) << c.name.size();
    }
    errno = 0;
    EXPECT_EQ(_wfopen(u"C:\\file", u"rb"), nullptr);
    EXPECT_EQ(errno, 2);
}

TEST_F(RuntimeErrno, StandardErrorGetsUtf8AtOnce) {
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(std_path(u"stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    writeStandardErrorW(u"Symlink?: \u00e4\u20ac\U0001D11E\n");
    // Read before restoring: the text must already be out of the stream's buffer.
    const std::string written = read_file(std_path(u"stderr"));
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    EXPECT_EQ(written, "Symlink?: \xc3\xa4\xe2\x82\xac\xf0\x9d\x84\x9e\n");
}

}  // namespace
}  // namespace win32
