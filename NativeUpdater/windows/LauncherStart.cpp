// The launcher's process start.
#include "NativeUpdater/windows/LauncherStart.h"

#include "common/CommandLine.h"
#include "win32/errors.h"
#include "win32/process.h"
#include "win32/scoped_handle.h"

namespace veltrane::updater {

ProcessStart startLauncher(const std::u16string& executablePath, const std::vector<std::u16string>& arguments) {
    std::u16string commandLine = buildCommandLine(executablePath, arguments);
    win32::STARTUPINFOW startupInfo{};
    startupInfo.cb = sizeof(startupInfo);
    win32::PROCESS_INFORMATION processInformation{};
    if (!win32::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, win32::FALSE, 0, nullptr, nullptr,
                               &startupInfo, &processInformation)) {
        return {false, win32::GetLastError()};
    }
    // Nothing waits for the program: both handles are closed at once.
    const win32::KernelObjectHandle thread(processInformation.hThread);
    const win32::KernelObjectHandle process(processInformation.hProcess);
    return {true, 0};
}

}  // namespace veltrane::updater
