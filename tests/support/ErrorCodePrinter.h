// How GoogleTest shows an error code in a failure message.
#pragma once

#include <ostream>

#include "filesystem/error_code.h"

namespace veltrane::filesystem {

void PrintTo(const error_code& ec, std::ostream* os);

}  // namespace veltrane::filesystem
