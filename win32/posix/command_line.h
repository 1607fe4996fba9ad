// Windows command lines split into arguments. Windows has two sets of rules: the Microsoft
// C runtime's (2008 and later), by which a started program gets its argv, and shell32's
// CommandLineToArgvW. They agree on everything but the program name and "" inside quotes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win32::posix {

enum class CommandLineRules {
    // The program name ends at the first space or tab outside quotes; its quotes only
    // switch quoting. "" inside quotes is a literal quote and quoting goes on.
    Runtime,
    // A program name that starts with a quote ends at the next quote, else at the first
    // space or tab, quotes and all; CreateProcessW finds the program so too. "" inside
    // quotes is a literal quote and ends quoting.
    Shell,
};

// The first token is the program name, backslashes in it are plain (it may be empty). Then
// each argument, between runs of spaces and tabs outside quotes:
//   2n backslashes and a quote   -> n backslashes, and the quote switches quoting
//   2n+1 backslashes and a quote -> n backslashes and a literal quote
//   backslashes before anything else stay as they are
std::vector<std::u16string> splitCommandLine(std::u16string_view commandLine, CommandLineRules rules);

}  // namespace win32::posix
