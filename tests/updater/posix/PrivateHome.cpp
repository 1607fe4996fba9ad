// The whole test program has a home folder of its own, removed at the end, so that the
// runs' logs land there and not in the user's ~/.brickfall.
#include "tests/support/posix/PrivateFolderEnvironment.h"

namespace {

::testing::Environment* const privateHome =
    ::testing::AddGlobalTestEnvironment(new veltrane::testing::PrivateFolderEnvironment("HOME", "veltrane-home"));

}  // namespace
