// The runtime's low-level calls as the sealed-log tool uses them to write a new secret key.
// lowio.h comes first: on Windows the runtime's headers, which GoogleTest includes, define
// its names as macros (of the same values).
#include "win32/lowio.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

constexpr int kNewFile = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
constexpr int kOwnerOnly = _S_IREAD | _S_IWRITE;

class LowIo : public TempFolder {};

TEST_F(LowIo, CreatesANewFileAndWritesIt) {
    const int fd = _wopen(windows_path(u"\u00e4\u20ac\U0001D11E.key").c_str(), kNewFile, kOwnerOnly);
    ASSERT_GE(fd, 0) << errno;
    EXPECT_EQ(_write(fd, "key\n\r\n", 6), 6);
    EXPECT_EQ(_close(fd), 0);
    EXPECT_EQ(read_file(std_path(u"\u00e4\u20ac\U0001D11E.key")), "key\n\r\n");
}

TEST_F(LowIo, OpenFailuresSetTheRuntimesErrno) {
    write_file(std_path(u"file"), "kept");
    make_folder(std_path(u"folder"));
    struct Case {
        std::u16string_view name;
        int error;
    };
    const Case cases[] = {
        {u"file", 17},
        {u"folder", 17},
        {u"missing/file", 2},
        {u"a?b", 22},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(_wopen(windows_path(c.name).c_str(), kNewFile, kOwnerOnly), -1);
        EXPECT_EQ(errno, c.error) << std::string(c.name.begin(), c.name.end());
    }
    EXPECT_EQ(read_file(std_path(u"file")), "kept");
}

}  // namespace
}  // namespace win32
