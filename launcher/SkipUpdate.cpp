// Recognising the updater's switch among the launcher's arguments.
#include "veltrane/launcher/SkipUpdate.h"

#include <algorithm>

#include "common/LauncherContract.h"

namespace veltrane::launcher {

bool skipUpdateRequested(const std::vector<std::u16string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), kSkipUpdateSwitch) != arguments.end();
}

}  // namespace veltrane::launcher
