// The launcher's own executable, for the installed path it hands the updater.
#pragma once

#include <filesystem>
#include <string>

namespace veltrane::launcher {

// The full path, in Windows form, of the executable file of the running program (what
// GetModuleFileNameW names for it, however long), to pass to startUpdater as the installed
// launcher: the path it was started from, which a later rename or delete of the running file
// does not change. On Linux it is the file the program started from, links resolved, in the
// Windows form of our POSIX layer (Z:\ is /).
//
// Errors: the empty string when the system cannot name the file.
//
// Thread safety: may be called from any thread.
std::u16string currentExecutablePath();

// The same file as the platform's own file calls name it, for std::filesystem: on Windows
// the path currentExecutablePath gives; on Linux the POSIX path it stands for.
//
// Errors, thread safety: as currentExecutablePath; empty when it is.
std::filesystem::path currentExecutableNativePath();

}  // namespace veltrane::launcher
