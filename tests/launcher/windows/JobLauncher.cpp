// A launcher that runs inside a job, as a launcher started by some game clients or
// installers does: it puts itself into a new job, starts the updater through the launcher
// library and exits, which closes the job's last handle.
//
//   job-launcher kill-on-close|no-breakaway UPDATER INSTALLED NEW [ARGS...]
//
// kill-on-close: the job ends every process in it when it closes, and allows breaking away.
// no-breakaway: the job forbids breaking away (and ends nothing).
// Exits with 0 once the updater was started, else with the Windows error; 1 if the job
// cannot be set up.
#include <string>
#include <vector>

#include "veltrane/launcher/UpdaterStart.h"
#include "veltrane/win32/WideMain.h"
#include "win32/windows/windows_sdk.h"

int wideMain(int argc, char16_t** argv) {
    if (argc < 5) return 1;
    const std::u16string kind = argv[1];
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    if (kind == u"kill-on-close") {
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    } else if (kind != u"no-breakaway") {
        return 1;
    }
    // Deliberately left open: the job closes when this process ends.
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr ||
        !::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !::AssignProcessToJobObject(job, ::GetCurrentProcess())) {
        return 1;
    }
    const veltrane::ProcessStart updater = veltrane::launcher::startUpdater(
        argv[2], argv[3], argv[4], std::vector<std::u16string>(argv + 5, argv + argc));
    return updater.started ? 0 : static_cast<int>(updater.error);
}
