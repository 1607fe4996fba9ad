// The updater's process start: the same command line as the launcher's restart, no
// console, and out of the launcher's job where that is allowed.
#include "launcher/UpdaterStart.h"

#include "common/CommandLine.h"
#include "win32/errors.h"
#include "win32/process.h"
#include "win32/scoped_handle.h"

namespace veltrane::launcher {
namespace {

bool start(std::u16string commandLine, win32::DWORD flags) {
    win32::STARTUPINFOW startupInfo{};
    startupInfo.cb = sizeof(startupInfo);
    win32::PROCESS_INFORMATION processInformation{};
    if (!win32::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, win32::FALSE, flags, nullptr,
                               nullptr, &startupInfo, &processInformation)) {
        return false;
    }
    // Nothing waits for the program: both handles are closed at once.
    const win32::KernelObjectHandle thread(processInformation.hThread);
    const win32::KernelObjectHandle process(processInformation.hProcess);
    return true;
}

}  // namespace

ProcessStart startUpdater(const std::u16string& updaterPath, const std::u16string& installedLauncher,
                          const std::u16string& newVersion, const std::vector<std::u16string>& launcherArguments) {
    std::vector<std::u16string> arguments = {installedLauncher, newVersion};
    arguments.insert(arguments.end(), launcherArguments.begin(), launcherArguments.end());
    const std::u16string commandLine = buildCommandLine(updaterPath, arguments);

    if (start(commandLine, win32::CREATE_NO_WINDOW | win32::CREATE_BREAKAWAY_FROM_JOB)) return {true, 0};
    // A job that does not allow breaking away refuses the flag; inside it is better than not at all.
    if (win32::GetLastError() == win32::ERROR_ACCESS_DENIED && start(commandLine, win32::CREATE_NO_WINDOW)) {
        return {true, 0};
    }
    return {false, win32::GetLastError()};
}

}  // namespace veltrane::launcher
