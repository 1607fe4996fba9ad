// GetTempPathW follows $TMPDIR.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/posix/ScopedEnvironmentVariable.h"
#include "win32/files.h"

namespace win32 {
namespace {

// Checks the Windows path that GetTempPathW gives for several values of TMPDIR, each in force for
// one pass of a table loop. This helper asks twice: the first call returns the size with the
// terminator, the second fills the buffer and returns the length without it, so the resize drops
// the terminator.
std::u16string tempPath() {
    std::u16string buffer(GetTempPathW(0, nullptr), u'\0');
    buffer.resize(GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data()));
    return buffer;
}

TEST(TempPathFromEnvironment, FollowsTmpdirElseTmp) {
    struct Case {
        const char* tmpdir;
        std::u16string_view path;
    };
    // An empty TMPDIR counts as unset, and a trailing slash is not doubled.
    const Case cases[] = {
        {"/var/tmp", u"Z:\\var\\tmp\\"},
        {"/var/tmp/", u"Z:\\var\\tmp\\"},
        {"/", u"Z:\\"},
        {"/x/\xc3\xa4\xe2\x82\xac\xf0\x9d\x84\x9e", u"Z:\\x\\\u00e4\u20ac\U0001D11E\\"},
        {"", u"Z:\\tmp\\"},
        {nullptr, u"Z:\\tmp\\"},
    };
    for (const Case& c : cases) {
        const veltrane::testing::ScopedEnvironmentVariable tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(tempPath(), c.path) << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

}  // namespace
}  // namespace win32
