// Command-line quoting and the launcher's process start.
#include "NativeUpdater/windows/LauncherStart.h"

#include <algorithm>

#include "win32/handles.h"
#include "win32/process.h"

namespace veltrane::updater {

std::u16string quoteArgument(const std::u16string& argument) {
    if (!argument.empty() && argument.find_first_of(u" \t\n\"") == std::u16string::npos)
        return argument;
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

std::u16string launcherCommandLine(std::u16string& executablePath,
                                   const std::vector<std::u16string>& arguments) {
    std::replace(executablePath.begin(), executablePath.end(), u'/', u'\\');
    // The program name is read up to the next quote with no escapes at all.
    std::u16string commandLine = executablePath.find_first_of(u" \t") == std::u16string::npos
                                     ? executablePath
                                     : u"\"" + executablePath + u"\"";
    for (const std::u16string& argument : arguments) {
        commandLine += u' ';
        commandLine += quoteArgument(argument);
    }
    return commandLine;
}

void startLauncher(std::u16string& executablePath, std::vector<std::u16string> arguments) {
    std::u16string commandLine = launcherCommandLine(executablePath, arguments);
    win32::STARTUPINFOW startupInfo{};
    startupInfo.cb = sizeof(startupInfo);
    win32::PROCESS_INFORMATION processInformation{};
    if (win32::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, win32::FALSE, 0,
                              nullptr, nullptr, &startupInfo, &processInformation)) {
        win32::CloseHandle(processInformation.hThread);
        win32::CloseHandle(processInformation.hProcess);
    }
}

}  // namespace veltrane::updater
