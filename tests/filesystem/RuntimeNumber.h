// The Windows runtime's errno number for a std::errc condition, from this platform's own
// errno value for it: what an error code of the portable category holds for that condition.
#pragma once

#include <system_error>

namespace veltrane::filesystem::testing {

int runtimeNumberOf(std::errc condition);

}  // namespace veltrane::filesystem::testing
