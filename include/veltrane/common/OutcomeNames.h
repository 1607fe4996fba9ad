// The names of results and steps, as the outcome record and the simulation switches write
// them, for a launcher that shows or logs an update's outcome.
#pragma once

#include "veltrane/common/UpdateOutcome.h"

namespace veltrane {

// "COMPLETE_SUCCESS", "LEFTOVER_BACKUP", "BACKUP_FAILED", "ROLLED_BACK" or
// "COMPLETE_FAILURE"; the empty string for a value that is none of them.
const char* resultName(UpdateResult result);

// "backup", "install", "rollback" or "cleanup"; the empty string for none (no step failed).
const char* stepName(UpdateStep step);

}  // namespace veltrane
