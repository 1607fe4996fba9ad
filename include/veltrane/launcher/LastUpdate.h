// What the last real update run did, as the updater records it beside its log.
#pragma once

#include <optional>

#include "veltrane/common/UpdateOutcome.h"

namespace veltrane::launcher {

// The record of the last update run for this user: its result, the step that failed and
// that step's last Windows error, the paths and when it ended (see UpdateOutcome). The
// updater replaces it whole, before it restarts the launcher, in
// %APPDATA%\.brickfall\updateOutcome.json, so a launcher the updater has just restarted
// finds its own update there: after a success too, when no "--skipUpdate" says anything.
// Only the record of the run whose log is in place (updateLogPath, which each run starts
// afresh) is given: a record older than the log's first line is an earlier run's, and the
// last run then left none of its own (a simulation, a run stopped before its end, a record
// that another program held: the log says so).
//
// Errors: nullopt when no update has run yet, the last run left no record, the record or
// the log cannot be read, or the record is not one of the format this library reads.
//
// Thread safety: may be called from any thread.
std::optional<UpdateOutcome> lastUpdateOutcome();

}  // namespace veltrane::launcher
