// The process-wide build record, stamped by the build.
#include "common/BuildInfo.h"

#include "common/BuildSettings.h"
#include "common/BuildStamp.h"
#include "common/LauncherContract.h"
#include "common/StaticInit.h"

namespace veltrane {

// Copies the build's macros and a few fixed names into the strings of one constant record,
// constructed during static initialization at priority 1000, ahead of the higher numbers in
// StaticInit.h, whose objects may therefore read it.
BuildInfo::BuildInfo() {
    buildNumber = VELTRANE_BUILD_NUMBER;
    buildTime = VELTRANE_BUILD_TIME;
    commitId = VELTRANE_COMMIT_ID;
    launcherManifestUrl = VELTRANE_LAUNCHER_MANIFEST_URL;
    reinstallUrl = VELTRANE_REINSTALL_URL;
    launcherMainClass = "net.brickfall.launcher.Main";
    gameFolderName = kGameFolderName;
    secondGameId = "brickfall_cavern";
}

const BuildInfo buildInfo VELTRANE_INIT_PRIORITY(VELTRANE_INIT_BUILD_INFO);

}  // namespace veltrane
