// GetTempPathW follows $TMPDIR.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "win32/files.h"

namespace win32 {
namespace {

// Asks GetTempPathW for the size it needs, terminator included, then fills the buffer and trims it
// to the returned length, which leaves the terminator out. The fixture saves TMPDIR and puts it
// back or unsets it afterwards, because the test changes the environment of the whole process.
std::u16string tempPath() {
    std::u16string buffer(GetTempPathW(0, nullptr), u'\0');
    buffer.resize(GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data()));
    return buffer;
}

class TempPathFromEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* value = std::getenv("TMPDIR")) saved_ = value;
    }
    void TearDown() override {
        if (saved_) ::setenv("TMPDIR", saved_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

    std::optional<std::string> saved_;
};

TEST_F(TempPathFromEnvironment, FollowsTmpdirElseTmp) {
    struct Case {
        const char* tmpdir;
        std::u16string_view path;
    };
    // A trailing slash is not doubled, UTF-8 bytes come back as UTF-16, and an empty value counts
    // as unset.
    const Case cases[] = {
        {"/var/tmp", u"Z:\\var\\tmp\\"},
        {"/var/tmp/", u"Z:\\var\\tmp\\"},
        {"/", u"Z:\\"},
        {"/x/\xc3\xa4\xe2\x82\xac\xf0\x9d\x84\x9e", u"Z:\\x\\\u00e4\u20ac\U0001D11E\\"},
        {"", u"Z:\\tmp\\"},
        {nullptr, u"Z:\\tmp\\"},
    };
    for (const Case& c : cases) {
        if (c.tmpdir) ::setenv("TMPDIR", c.tmpdir, 1);
        else ::unsetenv("TMPDIR");
        EXPECT_EQ(tempPath(), c.path) << (c.tmpdir ? c.tmpdir : "(unset)");
    }
}

}  // namespace
}  // namespace win32
