// Windows starts PE images only.
#include "win32/program_formats.h"

namespace win32 {

ProgramFormats programFormats() { return ProgramFormats{true, false, false}; }

}  // namespace win32
