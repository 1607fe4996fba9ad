// One table for both builds: under Wine it runs against shell32's own CommandLineToArgvW,
// so it checks that our splitter agrees with Windows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrane/common/Utf.h"
#include "win32/process.h"

namespace win32 {
namespace {

using Arguments = std::vector<std::u16string>;

Arguments split(const std::u16string& commandLine) {
    int count = -1;
    char16_t** argv = CommandLineToArgvW(commandLine.c_str(), &count);
    if (argv == nullptr) return {u"<failed>"};
    Arguments arguments(argv, argv + count);
    if (argv[count] != nullptr) arguments.push_back(u"<no null after the last>");
    EXPECT_EQ(LocalFree(argv), nullptr);
    return arguments;
}

struct SplitCase {
    std::u16string commandLine;
    Arguments arguments;
};

TEST(CommandLineToArgvW, SplitsAsWindowsDoes) {
    const SplitCase cases[] = {
        // Separators: runs of spaces and tabs, nothing else.
        {u"p", {u"p"}},
        {u"p a b", {u"p", u"a", u"b"}},
        {u"p   a \t b  \t", {u"p", u"a", u"b"}},
        {u"p\ta", {u"p", u"a"}},
        {u"p a\tb", {u"p", u"a", u"b"}},
        {u"p a\nb", {u"p", u"a\nb"}},
        {u"p a\rb\vc", {u"p", u"a\rb\vc"}},
        {u" a b", {u"", u"a", u"b"}},
        // Quotes switch quoting anywhere in an argument.
        {u"p \"a b\"", {u"p", u"a b"}},
        {u"p \"a\tb\"", {u"p", u"a\tb"}},
        {u"p \"\"", {u"p", u""}},
        {u"p \"\" x", {u"p", u"", u"x"}},
        {u"p \"", {u"p", u""}},
        {u"p a\"b", {u"p", u"ab"}},
        {u"p a\"b c\"d e", {u"p", u"ab cd", u"e"}},
        // Backslashes count only before a quote.
        {u"p a\\b", {u"p", u"a\\b"}},
        {u"p a\\\\b", {u"p", u"a\\\\b"}},
        {u"p \\", {u"p", u"\\"}},
        {u"p \\\\server\\share\\", {u"p", u"\\\\server\\share\\"}},
        {u"p a\\\"b", {u"p", u"a\"b"}},
        {u"p \\\"", {u"p", u"\""}},
        {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
        {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
        {u"p \"a\\\"b\"", {u"p", u"a\"b"}},
        {u"p \"C:\\x y\\\\\"", {u"p", u"C:\\x y\\"}},
        // A single backslash before the closing quote escapes it.
        {u"p \"C:\\x y\\\"", {u"p", u"C:\\x y\""}},
        {u"p \"C:\\x y\\\" z", {u"p", u"C:\\x y\" z"}},
        // "" inside quotes: a literal quote, and quoting ends.
        {u"p \"a\"\"b\"", {u"p", u"a\"b"}},
        {u"p \"a\"\"b c\"", {u"p", u"a\"b", u"c"}},
        {u"p \"\"\"\"", {u"p", u"\""}},
        {u"p \"\"\"\"\"\"", {u"p", u"\"\""}},
        {u"p \"\"\"a b\"\"\"", {u"p", u"\"a", u"b\""}},
        {u"p \"\"\" a", {u"p", u"\"", u"a"}},
        // Text passes unchanged.
        {u"p %1 %PATH%", {u"p", u"%1", u"%PATH%"}},
        {u"p \u00e4\u20ac\U0001D11E \"\u00e4 \u20ac\"", {u"p", u"\u00e4\u20ac\U0001D11E", u"\u00e4 \u20ac"}},
        // The program name: from a leading quote to the next, else to the first blank;
        // backslashes are plain.
        {u"\"C:\\Program Files\\p.exe\" a", {u"C:\\Program Files\\p.exe", u"a"}},
        {u"\"C:\\x y\\\" a", {u"C:\\x y\\", u"a"}},
        {u"\"C:\\x y\\\\\" a", {u"C:\\x y\\\\", u"a"}},
        {u"\"a b", {u"a b"}},
        {u"\"a\"b c", {u"a", u"b", u"c"}},
        {u"C:\\a\\\\b\\ c", {u"C:\\a\\\\b\\", u"c"}},
        {u"C:\\a\\\"b c\"\\p.exe d", {u"C:\\a\\\"b", u"c\\p.exe d"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(split(c.commandLine), c.arguments) << veltrane::to_utf8(c.commandLine);
    }
}

TEST(CommandLineToArgvW, EmptyCommandLineGivesThisProgram) {
    const Arguments arguments = split(u"");
    ASSERT_EQ(arguments.size(), 1u);
    EXPECT_NE(arguments[0].find(u"win32_tests"), std::u16string::npos) << veltrane::to_utf8(arguments[0]);
}

}  // namespace
}  // namespace win32
