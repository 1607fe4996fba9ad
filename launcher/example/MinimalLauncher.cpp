// A complete, minimal launcher: the launcher's half of an update and nothing else.
//
//   minimal-launcher UPDATER INSTALLED DOWNLOADED [ARGS...]
//
// A real launcher knows these paths itself: UPDATER is the updater it ships beside itself,
// INSTALLED its own executable (currentExecutablePath()), DOWNLOADED where it saved the new
// version (best beside INSTALLED, so that installing it is a rename). ARGS stand for its own arguments, which
// it gets back when the updater restarts it.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "veltrane/common/OutcomeNames.h"
#include "veltrane/common/Utf.h"
#include "veltrane/launcher/LastUpdate.h"
#include "veltrane/launcher/LauncherInstance.h"
#include "veltrane/launcher/SkipUpdate.h"
#include "veltrane/launcher/UpdateLog.h"
#include "veltrane/launcher/UpdaterStart.h"
#include "veltrane/win32/WideMain.h"

using namespace veltrane::launcher;

int wideMain(int argc, char16_t** argv) {
    // 1. Hold the name from the first moment to the last.
    LauncherInstance instance;
    const std::vector<std::u16string> arguments(argv + 1, argv + argc);

    // 2. Restarted after a failed update: run the old version, do not update now.
    if (skipUpdateRequested(arguments)) {
        if (const std::optional<veltrane::UpdateOutcome> outcome = lastUpdateOutcome()) {
            std::printf("The update of %s ended %s: step %s failed with Windows error %u.\n",
                        veltrane::to_utf8(outcome->installed).c_str(), veltrane::resultName(outcome->result),
                        veltrane::stepName(outcome->failedStep), static_cast<unsigned>(outcome->error));
        }
        std::printf("The update failed; details in %s\n", veltrane::to_utf8(updateLogPath()).c_str());
        return 0;
    }
    if (arguments.size() < 3) {
        std::printf("usage: minimal-launcher UPDATER INSTALLED DOWNLOADED [ARGS...]\n");
        return 2;
    }

    // 3. The new version has been downloaded to arguments[2]: hand over to the updater.
    const std::vector<std::u16string> handBack(arguments.begin() + 3, arguments.end());
    const veltrane::ProcessStart updater = startUpdater(arguments[0], arguments[1], arguments[2], handBack);
    if (!updater.started) {
        std::printf("The updater could not be started (Windows error %u); carrying on with this version.\n",
                    static_cast<unsigned>(updater.error));
        return 1;
    }

    // 4. Let go of the name and exit at once: the updater waits about five seconds for it.
    instance.release();
    return 0;
}
