// Quoting arguments and building the launcher's command line, checked by splitting it again.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/CommandLine.h"
#include "veltrane/common/Utf.h"
#include "win32/process.h"

namespace veltrane {
namespace {

using Args = std::vector<std::u16string>;

// What the receiving program's runtime makes of a command line.
Args split(const std::u16string& commandLine) {
    int count = 0;
    // The system returns the pointer array and the strings in one block, so a single LocalFree
    // releases both. The strings must be copied into args before that.
    char16_t** argv = win32::CommandLineToArgvW(commandLine.c_str(), &count);
    EXPECT_NE(argv, nullptr);
    Args args(argv, argv + count);
    win32::LocalFree(argv);
    return args;
}

// The brackets make empty arguments and leading or trailing spaces visible in a failure message.
std::string show(const Args& args) {
    std::string out;
    for (const auto& a : args) out += "[" + to_utf8(a) + "]";
    return out;
}

TEST(QuoteArgument, PlainArgumentsPassUnchangedAndSpacesAreQuoted) {
    struct Case { std::u16string in, out; };
    const Case cases[] = {
        {u"--skipUpdate", u"--skipUpdate"},
        {u"a b", u"\"a b\""},
        {u"C:\\x y\\z", u"\"C:\\x y\\z\""},
        {u"a\\b", u"a\\b"},
        {u"%1", u"%1"},
        {u"", u"\"\""},
        {u"a\"b", u"\"a\\\"b\""},
        {u"C:\\x y\\", u"\"C:\\x y\\\\\""},
        {u"a\\\"b", u"\"a\\\\\\\"b\""},
        {u"tab\there", u"\"tab\there\""},
        {u"v\vtab", u"\"v\vtab\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quoteArgument(c.in), c.out) << to_utf8(c.in);
}

TEST(QuoteArgument, HardArgumentsReachTheLauncherExactly) {
    const Args hard = {u"", u"a b", u"a\"b", u"a\\b", u"a\\\\b", u"a\\\"b", u"C:\\x y\\", u"C:\\x y\\\\",
                       u"\\\\server\\share\\", u"\"", u"\\", u"\t", u"\n", u"%1", u"ä€𝄞", u"\"\"",
                       u"trailing\\", u" lead", u"two  spaces", u"--skipUpdate"};
    std::u16string program = u"C:\\Program Files\\Brickfall\\launcher.exe";
    const Args received = split(buildCommandLine(program, hard));
    // The program comes back as the first argument, so it has to lead the expected list.
    Args expected = {program};
    expected.insert(expected.end(), hard.begin(), hard.end());
    EXPECT_EQ(received, expected) << show(received);
}

TEST(QuoteArgument, RandomArgumentsRoundTrip) {
    // A braced list, not a string literal, so std::size counts the nine characters and no
    // terminator. Blanks, backslashes and quotes are frequent in it, because their combinations
    // are what quoting can get wrong.
    const char16_t alphabet[] = {u'a', u' ', u'\t', u'\\', u'"', u'\n', u'ä', u'/', u'%'};
    // The fixed seed, and plain remainders in place of the library's distributions, repeat the
    // same arguments on every run, so a failure can be reproduced.
    std::mt19937 random(1220);
    for (int round = 0; round < 300; ++round) {
        // Up to four arguments of up to seven characters each; empty lists and empty arguments
        // occur as well.
        Args args(random() % 5);
        for (auto& a : args)
            for (std::size_t n = random() % 8; n > 0; --n) a += alphabet[random() % std::size(alphabet)];
        std::u16string program = u"C:\\dir\\launcher.exe";
        Args expected = {program};
        expected.insert(expected.end(), args.begin(), args.end());
        EXPECT_EQ(split(buildCommandLine(program, args)), expected) << show(args);
    }
}

TEST(BuildCommandLine, PathSlashesAndQuoting) {
    // Forward slashes in the program path become backslashes. Without a blank in it the path gets
    // no quotes.
    EXPECT_EQ(buildCommandLine(u"C:/Games/Brickfall/launcher.exe", {}), u"C:\\Games\\Brickfall\\launcher.exe");

    std::u16string spaced = u"C:\\Program Files\\launcher.exe";
    EXPECT_EQ(buildCommandLine(spaced, {u"--x", u"a b", u"--skipUpdate"}),
              u"\"C:\\Program Files\\launcher.exe\" --x \"a b\" --skipUpdate");

    // In the program name, unlike in the later arguments, a backslash before the closing quote
    // escapes nothing. Doubling it as quoteArgument does would make the path come back with two
    // backslashes at its end.
    std::u16string trailing = u"C:\\odd dir\\";
    EXPECT_EQ(split(buildCommandLine(trailing, {u"x"})), (Args{u"C:\\odd dir\\", u"x"}));

    // A tab separates arguments as a space does: a path with one and no space is quoted too.
    for (const std::u16string program : {u"C:\\Games\tx\\launcher.exe", u"C:\\Games\\l\t.exe"}) {
        EXPECT_EQ(buildCommandLine(program, {}), u"\"" + program + u"\"") << to_utf8(program);
        EXPECT_EQ(split(buildCommandLine(program, {u"x"})), (Args{program, u"x"})) << to_utf8(program);
    }
}

}  // namespace
}  // namespace veltrane
