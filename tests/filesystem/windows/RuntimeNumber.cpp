// On Windows, std::errc holds the runtime's own errno values.
#include "tests/filesystem/RuntimeNumber.h"

namespace veltrane::filesystem::testing {

int runtimeNumberOf(std::errc condition) { return static_cast<int>(condition); }

}  // namespace veltrane::filesystem::testing
