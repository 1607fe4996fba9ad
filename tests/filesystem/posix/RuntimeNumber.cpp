// On POSIX, std::errc holds Linux's errno values, which our POSIX layer renumbers.
#include "tests/filesystem/RuntimeNumber.h"

#include "win32/posix/error_mapping.h"

namespace veltrane::filesystem::testing {

int runtimeNumberOf(std::errc condition) { return win32::posix::runtimeErrnoFromErrno(static_cast<int>(condition)); }

}  // namespace veltrane::filesystem::testing
