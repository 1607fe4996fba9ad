// Windows keeps no permission bits: a renamed file keeps its own access rights.
#include "win32/permissions.h"

namespace win32 {

void takePermissionsOf(const char16_t*, const char16_t*) {}

}  // namespace win32
