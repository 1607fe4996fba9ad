// Folders with fixed places that the program asks Windows for: the game's folder under the
// user's roaming application data, and the folder for temporary files.
#pragma once

#include <string_view>

#include "filesystem/error_code.h"
#include "filesystem/path.h"

namespace veltrane::filesystem {

// The roaming application-data folder joined with "." + name, read in generic syntax (so a
// "/" in name makes more components). Windows creates the application-data folder if it is
// missing; the named sub-folder is not created. The empty path (no root, no components)
// when Windows cannot name the folder, or names it in text that is not valid UTF-16: a
// caller then has no folder to use and must not fall back to one the user would not look in.
path app_data_folder(std::string_view name);

// app_data_folder(buildInfo.gameFolderName): the folder of the updater's log.
path game_data_folder();

// GetTempPathW's folder, however long. Never fails: ec is always cleared, and "C:\TEMP"
// stands in when Windows cannot name the folder or names it in text that is not valid
// UTF-16. windows_filesystem::temp_directory_path is this.
path system_temp_directory(error_code& ec);

}  // namespace veltrane::filesystem
