// The launcher's own executable, for the installed path it hands the updater.
#pragma once

#include <string>

namespace veltrane::launcher {

// The full path, in Windows form, of the executable file of the running program (what
// GetModuleFileNameW names for it, however long), to pass to startUpdater as the installed
// launcher. On Linux it is the file the program runs from, links resolved, in the Windows
// form of our POSIX layer (Z:\ is /).
//
// Errors: the empty string when the system cannot name the file.
//
// Thread safety: may be called from any thread.
std::u16string currentExecutablePath();

}  // namespace veltrane::launcher
