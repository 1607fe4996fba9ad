// What one real update run did, as the updater records it for the launcher it restarts.
#pragma once

#include <cstdint>
#include <string>

#include "veltrane/common/UpdateResult.h"

namespace veltrane {

// The file operations of an update, in their order. An update tries the rollback only
// after a failed install, the cleanup only after a successful one.
enum class UpdateStep {
    none,      // no step failed
    backup,    // moving the installed version aside
    install,   // moving the new version into its place
    rollback,  // putting the old version back
    cleanup,   // deleting the backup
};

struct UpdateOutcome {
    UpdateResult result = UpdateResult::COMPLETE_SUCCESS;
    // The step whose every attempt failed: backup for BACKUP_FAILED, install for
    // ROLLED_BACK, rollback for COMPLETE_FAILURE (whose install failed before it), cleanup
    // for LEFTOVER_BACKUP, none for COMPLETE_SUCCESS.
    UpdateStep failedStep = UpdateStep::none;
    // The Windows error of that step's last attempt (GetLastError), 0 with none. After a
    // rollback it is the install's, which the updater's message shows as 0.
    std::uint32_t error = 0;
    // The paths in Windows form, as the updater was given them or made them.
    std::u16string installed;   // the launcher's executable, replaced or kept
    std::u16string newVersion;  // the downloaded new version
    std::u16string backup;      // "<installed>.backup"
    // When the run ended, UTC, as the log's lines write it: "YYYY-MM-DD HH:MM:SS.fffffff".
    std::string time;

    friend bool operator==(const UpdateOutcome& a, const UpdateOutcome& b) {
        return a.result == b.result && a.failedStep == b.failedStep && a.error == b.error &&
               a.installed == b.installed && a.newVersion == b.newVersion && a.backup == b.backup && a.time == b.time;
    }
    friend bool operator!=(const UpdateOutcome& a, const UpdateOutcome& b) { return !(a == b); }
};

}  // namespace veltrane
