// Starting the launcher again once the update run is over.
#pragma once

#include <string>
#include <vector>

namespace veltrane::updater {

// Quotes one argument so that the Windows runtime's command-line parser gives it back
// exactly: an argument that is non-empty and holds no space, tab, newline or double
// quote passes unchanged; any other is enclosed in double quotes, with backslashes
// doubled where they come before a quote and each quote escaped.
std::u16string quoteArgument(const std::u16string& argument);

// The launcher's command line: the program path with "/" turned into "\" (quoted, without
// escapes, when it holds a space or tab), then each argument quoted, separated by spaces.
std::u16string launcherCommandLine(std::u16string& executablePath,
                                   const std::vector<std::u16string>& arguments);

// Starts the launcher without waiting for it. A launcher that cannot be started is not
// reported: the run has already said everything it has to say.
void startLauncher(std::u16string& executablePath, std::vector<std::u16string> arguments);

}  // namespace veltrane::updater
