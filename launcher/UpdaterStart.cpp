// The updater's process start: the same command line as the launcher's restart, no
// console, and out of the launcher's job where that is allowed.
#include "veltrane/launcher/UpdaterStart.h"

#include "common/CommandLine.h"
#include "win32/errors.h"
#include "win32/process.h"
#include "win32/start_process.h"

namespace veltrane::launcher {

ProcessStart startUpdater(const std::u16string& updaterPath, const std::u16string& installedLauncher,
                          const std::u16string& newVersion, const std::vector<std::u16string>& launcherArguments) {
    std::vector<std::u16string> arguments = {installedLauncher, newVersion};
    arguments.insert(arguments.end(), launcherArguments.begin(), launcherArguments.end());
    const std::u16string commandLine = buildCommandLine(updaterPath, arguments);

    if (win32::startProcess(commandLine, win32::CREATE_NO_WINDOW | win32::CREATE_BREAKAWAY_FROM_JOB)) return {true, 0};
    // A job that does not allow breaking away refuses the flag; inside it is better than not at all.
    if (win32::GetLastError() == win32::ERROR_ACCESS_DENIED &&
        win32::startProcess(commandLine, win32::CREATE_NO_WINDOW)) {
        return {true, 0};
    }
    return {false, win32::GetLastError()};
}

}  // namespace veltrane::launcher
