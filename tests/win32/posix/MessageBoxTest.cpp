// The POSIX message box: its block on standard error, and Enter as OK on a terminal.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "win32/ui.h"

namespace win32 {
namespace {

// Puts fd where target was until destroyed.
class Redirect {
public:
    Redirect(int target, int fd) : target_(target), saved_(::dup(target)) { ::dup2(fd, target); }
    ~Redirect() {
        ::dup2(saved_, target_);
        ::close(saved_);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

private:
    int target_;
    int saved_;
};

std::string readAll(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// Shows a box with stdin given, and returns what it wrote to standard error.
std::string shownBlock(const char16_t* text, const char16_t* caption, int input) {
    std::FILE* capture = std::tmpfile();
    {
        const Redirect standardError(STDERR_FILENO, ::fileno(capture));
        const Redirect standardInput(STDIN_FILENO, input);
        EXPECT_EQ(MessageBoxW(nullptr, text, caption, MB_OK), IDOK);
    }
    ::lseek(::fileno(capture), 0, SEEK_SET);
    const std::string block = readAll(::fileno(capture));
    std::fclose(capture);
    return block;
}

TEST(MessageBoxW, WritesCaptionTextAndOkToStandardError) {
    struct Case {
        const char16_t* text;
        const char16_t* caption;
        std::string block;
    };
    const Case cases[] = {
        {u"first line\nsecond line", u"caption", "caption\nfirst line\nsecond line\n[OK]\n"},
        {u"text", nullptr, "Error\ntext\n[OK]\n"},
        {u"", u"", "\n\n[OK]\n"},
        {u"\u00e4\u20ac\U0001D11E", u"\u00e4", "\xc3\xa4\n\xc3\xa4\xe2\x82\xac\xf0\x9d\x84\x9e\n[OK]\n"},
    };
    for (const Case& c : cases) {
        const int input = ::open("/dev/null", O_RDONLY);
        EXPECT_EQ(shownBlock(c.text, c.caption, input), c.block);
        ::close(input);
    }
}

TEST(MessageBoxW, ReadsNothingWhenInputIsNoTerminal) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_EQ(::write(pipeFds[1], "typed\n", 6), 6);
    ::close(pipeFds[1]);
    shownBlock(u"text", u"caption", pipeFds[0]);
    EXPECT_EQ(readAll(pipeFds[0]), "typed\n");
    ::close(pipeFds[0]);
}

TEST(MessageBoxW, OnATerminalWaitsForEnter) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const int input = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(input, 0);
    // Typed ahead, so the box finds its Enter at once and must leave the next line alone.
    ASSERT_EQ(::write(terminal, "\nnext\n", 6), 6);

    shownBlock(u"text", u"caption", input);
    char rest[16] = {};
    EXPECT_EQ(::read(input, rest, sizeof rest), 5);
    EXPECT_STREQ(rest, "next\n");
    ::close(input);
    ::close(terminal);
}

}  // namespace
}  // namespace win32
