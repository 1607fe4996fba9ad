// The outcome record of a real run, which the launcher reads back after its restart.
#pragma once

#include <cstdint>
#include <string>

#include "veltrane/common/UpdateOutcome.h"

namespace veltrane::updater {

// The outcome of a run that ended with result, failedStepError being the last Windows error
// of the step that failed (the install's for ROLLED_BACK), at the present time.
UpdateOutcome outcomeOf(UpdateResult result, std::int32_t failedStepError, const std::u16string& currentFile,
                        const std::u16string& newFile, const std::u16string& backupFile);

// Replaces "updateOutcome.json" beside the log with outcome's record (common/OutcomeRecord.h):
// written whole to "updateOutcome.json.<process id>.tmp", put on disk and renamed over it,
// so that a reader finds the last record or this one, never a part, after a power cut too. Nothing without the application-data folder;
// a failure is logged at Warning and changes nothing else.
void recordOutcome(const UpdateOutcome& outcome);

}  // namespace veltrane::updater
