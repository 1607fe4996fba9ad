// Command-line quoting for the Windows runtime's parser.
#include "common/CommandLine.h"

#include <algorithm>

namespace veltrane {

std::u16string quoteArgument(std::u16string_view argument) {
    if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == std::u16string_view::npos)
        return std::u16string(argument);
    std::u16string quoted = u"\"";
    std::size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            quoted.append(2 * backslashes + 1, u'\\');
        } else {
            quoted.append(backslashes, u'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // Backslashes before the closing quote would escape it.
    quoted.append(2 * backslashes, u'\\');
    quoted += u'"';
    return quoted;
}

std::u16string buildCommandLine(std::u16string_view program, const std::vector<std::u16string>& arguments) {
    std::u16string path(program);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    // The program name is read up to the next quote with no escapes at all.
    std::u16string commandLine = path.find_first_of(u" \t") == std::u16string::npos ? path : u"\"" + path + u"\"";
    for (const std::u16string& argument : arguments) {
        commandLine += u' ';
        commandLine += quoteArgument(argument);
    }
    return commandLine;
}

}  // namespace veltrane
