// What the updater tells the launcher it restarts.
#pragma once

#include <string>
#include <vector>

namespace veltrane::launcher {

// True when arguments (the launcher's own, with or without its program name) hold
// "--skipUpdate", matched exactly. The updater adds it after an update that failed and left
// the old version in place: the launcher should then run that version and not try the same
// update again now (offer it later, or on the next start). The updater's log
// (updateLogPath) says what went wrong.
//
// Thread safety: a pure function.
bool skipUpdateRequested(const std::vector<std::u16string>& arguments);

}  // namespace veltrane::launcher
