// What the last real update run did, as the updater records it beside its log.
#pragma once

#include <optional>

#include "veltrane/common/UpdateOutcome.h"

namespace veltrane::launcher {

// The record of the last real update run for this user: its result, the step that failed
// and that step's last Windows error, the paths and when it ended (see UpdateOutcome). The
// updater replaces it whole, before it restarts the launcher, in
// %APPDATA%\.brickfall\updateOutcome.json, so a launcher the updater has just restarted
// finds its own update there: after a success too, when no "--skipUpdate" says anything.
// The record stays until the next real run: tell a new one from one already seen by its
// time. Simulated runs write none.
//
// Errors: nullopt when no update has run yet, the record cannot be read, or it is not a
// record of the format this library reads.
//
// Thread safety: may be called from any thread.
std::optional<UpdateOutcome> lastUpdateOutcome();

}  // namespace veltrane::launcher
