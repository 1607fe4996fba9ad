// Where the updater writes its log, for a launcher to show or upload it.
#pragma once

#include <filesystem>
#include <string>

namespace veltrane::launcher {

// The full path, in Windows form, of "updateLog.txt" in the ".brickfall" folder of the
// current user's roaming application data (%APPDATA%\.brickfall\updateLog.txt); the same
// path the updater writes. Each update run starts that file afresh and writes one line a
// step: "[Level: UTC time: source file(line)] text", Level being Info, Warning or Error.
// The file exists only once an update has run; lines holding "[DATA]" carry sealed data
// that only the sealed-log tool with the recipient's secret key opens.
//
// Errors: the empty string when Windows cannot name the roaming application-data folder;
// the launcher then has no log to offer. It creates the roaming folder if that is missing,
// nothing below it.
//
// Thread safety: may be called from any thread, also during static initialisation.
std::u16string updateLogPath();

// The same file as the platform's own file calls name it, for std::ifstream or
// std::filesystem: on Windows the path updateLogPath gives; on Linux the POSIX path that
// our POSIX layer maps it to (~/.brickfall/updateLog.txt), since the Windows form there
// ("Z:\home\...") is no path that Linux opens.
//
// Errors, thread safety: as updateLogPath; empty when it is.
std::filesystem::path updateLogNativePath();

}  // namespace veltrane::launcher
