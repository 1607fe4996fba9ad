// The launcher's process start.
#include "NativeUpdater/windows/LauncherStart.h"

#include "common/CommandLine.h"
#include "win32/errors.h"
#include "win32/start_process.h"

namespace veltrane::updater {

ProcessStart startLauncher(const std::u16string& executablePath, const std::vector<std::u16string>& arguments) {
    // The last error is fetched right here on failure, because later Windows calls can overwrite
    // it; a successful start reports 0, not a stale code.
    if (!win32::startProcess(buildCommandLine(executablePath, arguments), 0)) return {false, win32::GetLastError()};
    return {true, 0};
}

}  // namespace veltrane::updater
