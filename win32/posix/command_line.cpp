// The command-line splitter, and CommandLineToArgvW's single LocalFree-able block.
#include "win32/posix/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "win32/errors.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/path_mapping.h"
#include "win32/process.h"

namespace win32::posix {
namespace {

// Only these two separate arguments; a line break is ordinary text and stays inside its argument.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Expects i to be 0, since the quoted Shell case looks at line[0], and leaves i just past the
// name. For the line "a b"c d, Shell gives a b and leaves c to begin the next argument, while
// Runtime gives a bc. A line that starts with a blank gives an empty name.
std::u16string programName(std::u16string_view line, std::size_t& i, CommandLineRules rules) {
    std::u16string name;
    if (rules == CommandLineRules::Shell) {
        if (!line.empty() && line[0] == u'"') {
            const std::size_t close = line.find(u'"', 1);
            // Without a closing quote the rest of the line is the name.
            name = line.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1);
            i = close == std::u16string_view::npos ? line.size() : close + 1;
        } else {
            while (i < line.size() && !isBlank(line[i])) name += line[i++];
        }
        return name;
    }
    for (bool quoted = false; i < line.size() && (quoted || !isBlank(line[i])); ++i) {
        if (line[i] == u'"') {
            quoted = !quoted;
        } else {
            name += line[i];
        }
    }
    return name;
}

// Expects i on a unit that is not blank, so each call consumes something and the caller's loop
// ends. A quote left open runs to the end of the line, and a lone "" gives an empty argument.
std::u16string argument(std::u16string_view line, std::size_t& i, CommandLineRules rules) {
    const std::size_t end = line.size();
    std::u16string text;
    bool quoted = false;
    while (i < end && (quoted || !isBlank(line[i]))) {
        if (line[i] == u'\\') {
            std::size_t backslashes = 0;
            while (i < end && line[i] == u'\\') {
                ++backslashes;
                ++i;
            }
            if (i < end && line[i] == u'"') {
                // After an even run the quote is not consumed here: the next pass sees it and
                // switches quoting. Three backslashes and a quote give one backslash and a literal
                // quote.
                text.append(backslashes / 2, u'\\');
                if (backslashes % 2 == 1) {
                    text += u'"';
                    ++i;
                }
            } else {
                text.append(backslashes, u'\\');
            }
        } else if (line[i] == u'"') {
            if (quoted && i + 1 < end && line[i + 1] == u'"') {
                text += u'"';
                i += 2;
                // For "a""b c" Runtime stays quoted and gives a"b c; Shell leaves the quotes, so
                // the blank splits it into a"b and c.
                quoted = rules == CommandLineRules::Runtime;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else {
            text += line[i++];
        }
    }
    return text;
}

}  // namespace

std::vector<std::u16string> splitCommandLine(std::u16string_view line, CommandLineRules rules) {
    std::size_t i = 0;
    std::vector<std::u16string> arguments{programName(line, i, rules)};
    for (;;) {
        while (i < line.size() && isBlank(line[i])) ++i;
        // Checked after the blanks are skipped, so trailing blanks add no empty argument.
        if (i == line.size()) return arguments;
        arguments.push_back(argument(line, i, rules));
    }
}

}  // namespace win32::posix

namespace win32 {
namespace {

// Windows answers an empty command line with the path of the running program.
bool thisProgramPath(std::u16string& path) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return posix::failWith(posix::windowsErrorFromErrno(errno), false);
        // readlink cuts a long path silently and adds no null, so a full buffer may hold only part
        // of it: 255 bytes are accepted, 256 mean another try with 512.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            path = posix::toWindowsPath(buffer);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

char16_t** CommandLineToArgvW(const char16_t* commandLine, int* numArgs) {
    if (numArgs == nullptr) return posix::failWith(ERROR_INVALID_PARAMETER, nullptr);
    std::vector<std::u16string> arguments;
    // A line of blanks alone does not count as empty: it goes to the splitter and gives one empty
    // program name.
    if (commandLine == nullptr || *commandLine == u'\0') {
        std::u16string program;
        if (!thisProgramPath(program)) return nullptr;
        arguments.push_back(std::move(program));
    } else {
        arguments = posix::splitCommandLine(commandLine, posix::CommandLineRules::Shell);
    }

    // One more than the arguments, for the closing null pointer that numArgs does not count.
    const std::size_t pointerCount = arguments.size() + 1;
    std::size_t textUnits = 0;
    for (const std::u16string& argument : arguments) textUnits += argument.size() + 1;
    void* block = std::malloc(pointerCount * sizeof(char16_t*) + textUnits * sizeof(char16_t));
    if (block == nullptr) return posix::failWith(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    auto** pointers = static_cast<char16_t**>(block);
    // The pointers come first because they need the stricter alignment; the text can start
    // wherever they end. For a bc that is three pointers, then 2 + 3 units.
    auto* text = reinterpret_cast<char16_t*>(pointers + pointerCount);
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        pointers[k] = text;
        text = std::copy(arguments[k].begin(), arguments[k].end(), text);
        *text++ = u'\0';
    }
    pointers[arguments.size()] = nullptr;
    *numArgs = static_cast<int>(arguments.size());
    return pointers;
}

// CommandLineToArgvW's block is the only memory handed out to be freed here.
void* LocalFree(void* memory) {
    // Frees the pointers and their strings together, so no argument may be used afterwards.
    std::free(memory);
    return nullptr;
}

}  // namespace win32
