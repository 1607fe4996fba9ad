// Starting the updater for a downloaded version of the launcher.
#pragma once

#include <string>
#include <vector>

#include "veltrane/common/ProcessStart.h"

namespace veltrane::launcher {

// Starts the updater at updaterPath for the launcher installed at installedLauncher and
// the new version at newVersion, and returns without waiting for it. launcherArguments are
// handed back to the launcher the updater restarts, each exactly as given (spaces, quotes,
// backslashes, empty arguments and text outside ASCII included); "--skipUpdate" is added
// to them by the updater after a failed update, so do not pass it on yourself. An argument
// "--simulate_<RESULT>" is taken by the updater: it then touches no file and acts out
// that result (see the README).
//
// All paths are in Windows form and best absolute: the updater receives them as they are
// and resolves relative ones against the current directory, which the updater shares with
// the launcher.
//
// The updater runs without a console window and, where the launcher's job allows it, out
// of that job, so that a job that ends its processes when it closes does not end the
// updater with the launcher. Where the job forbids that, it is started inside the job.
//
// After a successful start, release the LauncherInstance and exit within five seconds:
// the updater waits that long for the name, and then replaces the file anyway.
//
// Errors: the answer's started is false when no updater runs, with the Windows error in
// error (ERROR_FILE_NOT_FOUND 2 for no updater at that path, ERROR_ACCESS_DENIED 5,
// ERROR_BAD_EXE_FORMAT 193, ...); the launcher should then go on running and may try again
// later. Nothing is thrown but for running out of memory.
//
// Thread safety: may be called from any thread; it keeps no state.
ProcessStart startUpdater(const std::u16string& updaterPath, const std::u16string& installedLauncher,
                          const std::u16string& newVersion, const std::vector<std::u16string>& launcherArguments);

}  // namespace veltrane::launcher
