// The files the updater leaves for the launcher, in the game's folder of the roaming
// application data. Not installed: the public headers name each file's own call.
#pragma once

#include <string>

namespace veltrane::launcher {

// %APPDATA%\.brickfall\<fileName>, in Windows form, from the same folder call the updater
// makes; empty when Windows cannot name the roaming folder (created if it is missing).
std::u16string gameDataFilePath(const char* fileName);

}  // namespace veltrane::launcher
