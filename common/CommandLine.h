// Windows command lines: the one text CreateProcessW gets, built so that the started
// program's C runtime hands back exactly the arguments it was given. Both halves of the
// update use it: the launcher starting the updater and the updater restarting the launcher.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

// Quotes one argument so that the Windows runtime's command-line parser gives it back
// exactly: an argument that is non-empty and holds no space, tab, newline, vertical tab
// or double quote passes unchanged; any other is enclosed in double quotes, with
// backslashes doubled where they come before a quote and each quote escaped.
std::u16string quoteArgument(std::u16string_view argument);

// The program path with "/" turned into "\" (enclosed in quotes, without escapes, when it
// holds a space or tab: Windows reads the program name up to the next quote), then each
// argument quoted by quoteArgument, separated by single spaces.
std::u16string buildCommandLine(std::u16string_view program, const std::vector<std::u16string>& arguments);

}  // namespace veltrane
