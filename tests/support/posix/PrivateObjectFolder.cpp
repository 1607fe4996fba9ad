// Named objects are files that outlive their handles. The whole test program keeps them
// in a runtime folder of its own, removed at the end, so tests leave none behind.
#include "tests/support/posix/PrivateFolderEnvironment.h"

namespace {

::testing::Environment* const privateObjectFolder = ::testing::AddGlobalTestEnvironment(
    new veltrane::testing::PrivateFolderEnvironment("XDG_RUNTIME_DIR", "veltrane-objects-runtime"));

}  // namespace
