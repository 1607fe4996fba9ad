// The updater's log path, in Windows form and in the platform's own.
#include "veltrane/launcher/UpdateLog.h"

#include "common/LauncherContract.h"
#include "launcher/GameDataFile.h"
#include "win32/native_path.h"

namespace veltrane::launcher {

std::u16string updateLogPath() { return gameDataFilePath(kUpdateLogFileName); }

std::filesystem::path updateLogNativePath() {
    const std::u16string path = updateLogPath();
    return path.empty() ? std::filesystem::path() : win32::nativePath(path);
}

}  // namespace veltrane::launcher
