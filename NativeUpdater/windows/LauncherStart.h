// Starting the launcher again once the update run is over.
#pragma once

#include <string>
#include <vector>

#include "veltrane/common/ProcessStart.h"

namespace veltrane::updater {

// Starts the launcher at executablePath with arguments, on the command line
// buildCommandLine makes, without waiting for it. The answer says whether it runs and,
// if not, the Windows error; the caller reports it.
ProcessStart startLauncher(const std::u16string& executablePath, const std::vector<std::u16string>& arguments);

}  // namespace veltrane::updater
