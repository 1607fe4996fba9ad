// How GoogleTest shows a path in a failure message.
#pragma once

#include <ostream>

#include "filesystem/path.h"

namespace veltrane::filesystem {

void PrintTo(const path& p, std::ostream* os);

}  // namespace veltrane::filesystem
