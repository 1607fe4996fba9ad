// Fuzzes the launcher's command line and the splitter that reads command lines back, in
// both of its rule sets.
//
// The input, as fuzz text, is read twice:
//  - as one command line: both rule sets must split any text without reading past it and
//    give back no more text than it holds; they agree wherever their rules do; and what
//    the runtime's rules split off, quoted again for a restart, splits back the same.
//  - as an argument list, split at U+0000 (which no Windows command line can hold): the
//    launcher's program path, then its arguments. buildCommandLine must hand every
//    argument, whatever it holds, back exactly to the started program's runtime and to
//    CommandLineToArgvW. The program path is quoted without escapes, so it comes back
//    exactly (its "/" turned into "\") where each parse can read it: under the runtime's
//    rules when it holds no quote; under the shell's also when it holds a quote but no
//    blank and does not start with one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/CommandLine.h"
#include "veltrane/common/Utf.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_text.h"
#include "win32/posix/command_line.h"
#include "win32/posix/system_text.h"
#include "win32/process.h"

namespace {

using win32::posix::CommandLineRules;
using win32::posix::splitCommandLine;
using Arguments = std::vector<std::u16string>;
using veltrane::fuzz::ExactText;

using veltrane::fuzz::check;
using veltrane::fuzz::isWellFormed;

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool contains(std::u16string_view text, char16_t c) { return text.find(c) != std::u16string_view::npos; }

Arguments split(std::u16string_view line, CommandLineRules rules) {
    const ExactText exact(line, ExactText::unterminated);
    return splitCommandLine(exact.view(), rules);
}

// CommandLineToArgvW's block, read back; the line holds no U+0000.
Arguments shellArguments(std::u16string_view line) {
    ExactText exact(line, ExactText::terminated);
    int count = -1;
    char16_t** argv = win32::CommandLineToArgvW(exact.data(), &count);
    check(argv != nullptr && count >= 1 && argv[count] == nullptr);
    Arguments arguments(argv, argv + count);
    win32::LocalFree(argv);
    return arguments;
}

// The program path as a command line names it: with "\" for every "/".
std::u16string withBackslashes(std::u16string path) {
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return path;
}

void checkSplitOfAnyText(std::u16string_view line) {
    const Arguments runtime = split(line, CommandLineRules::Runtime);
    const Arguments shell = split(line, CommandLineRules::Shell);
    for (const Arguments* arguments : {&runtime, &shell}) {
        check(!arguments->empty());
        // Arguments after the program name hold a unit each and are kept apart by a blank.
        check(arguments->size() - 1 <= (line.size() + 1) / 2);
        std::size_t units = 0;
        for (const std::u16string& argument : *arguments) units += argument.size();
        check(units <= line.size());
    }
    // The rule sets differ only in the program name and in "" inside quotes.
    const std::u16string_view firstToken = line.substr(0, std::find_if(line.begin(), line.end(), isBlank) - line.begin());
    if (!contains(firstToken, u'"') && line.find(u"\"\"") == std::u16string_view::npos) check(runtime == shell);
    if (!line.empty() && !contains(line, u'\0')) check(shellArguments(line) == shell);

    // Quoted again for a restart, what the runtime read comes back unchanged but for the
    // program name's separators: that name never holds a quote.
    check(!contains(runtime[0], u'"'));
    const Arguments rest(runtime.begin() + 1, runtime.end());
    const std::u16string again = veltrane::buildCommandLine(runtime[0], rest);
    Arguments expected = rest;
    expected.insert(expected.begin(), withBackslashes(runtime[0]));
    check(split(again, CommandLineRules::Runtime) == expected);
}

void checkLauncherCommandLine(std::u16string_view list) {
    Arguments fields;
    for (std::size_t start = 0;;) {
        const std::size_t end = list.find(u'\0', start);
        fields.emplace_back(list.substr(start, end - start));
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
    const Arguments arguments(fields.begin() + 1, fields.end());
    const std::u16string line = veltrane::buildCommandLine(fields[0], arguments);

    const std::u16string rewritten = withBackslashes(fields[0]);
    Arguments expected = arguments;
    expected.insert(expected.begin(), rewritten);

    const Arguments runtime = split(line, CommandLineRules::Runtime);
    if (!contains(rewritten, u'"')) check(runtime == expected);

    const bool shellReadsProgram =
        !contains(rewritten, u'"') ||
        (std::none_of(rewritten.begin(), rewritten.end(), isBlank) && rewritten[0] != u'"');
    const Arguments shell = split(line, CommandLineRules::Shell);
    if (shellReadsProgram) check(shell == expected);
    if (!line.empty()) check(shellArguments(line) == shell);

    // The started program gets its arguments as UTF-8 bytes and reads them back as UTF-16.
    for (const std::u16string& argument : runtime) {
        const std::u16string received = win32::posix::utf16FromSystemText(veltrane::to_utf8(argument));
        if (isWellFormed(argument)) check(received == argument);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = veltrane::fuzz::unitsFromBytes(data, size);
    checkSplitOfAnyText(text);
    checkLauncherCommandLine(text);
    return 0;
}
