// Installing a new version that lies on another volume than the installed launcher.
#pragma once

#include <string>

#include "win32/types.h"

namespace veltrane::updater {

// Copies source to a name of this process's own beside target, flushes that copy to disk,
// renames it over target and only then deletes source, so that target holds the old file or
// the whole new one whenever the run stops. On failure the copy is removed, target and
// source are as they were, and the last error is that of the step that failed.
win32::BOOL copyIntoPlace(const char16_t* source, const char16_t* target);

// Removes the copies that runs stopped midway left beside target.
void removeInterruptedCopies(const char16_t* target);

}  // namespace veltrane::updater
