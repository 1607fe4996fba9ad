// Waiting for a program a test started, which the program itself never does.
#pragma once

#include "win32/process.h"

namespace win32::testing {

// Waits until the started program has ended and returns its exit code.
DWORD waitForExit(const PROCESS_INFORMATION& started);

}  // namespace win32::testing
