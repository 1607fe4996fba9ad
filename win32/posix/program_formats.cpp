// The POSIX build's programs are ELF files, and scripts that name their interpreter.
#include "win32/program_formats.h"

namespace win32 {

ProgramFormats programFormats() { return ProgramFormats{false, true, true}; }

}  // namespace win32
