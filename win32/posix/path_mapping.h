// Windows path text <-> POSIX paths, with drive Z: as the POSIX root.
//
//   Z:\a\b, Z:/a/b, z:\a\b -> /a/b        Z:\ -> /
//   \a\b, /a/b (current drive, always Z:) -> /a/b
//   Z:rest and relative text -> resolved against the current directory
//   \\?\ before a drive path is dropped; other drives -> ERROR_PATH_NOT_FOUND;
//   UNC (\\server\share) -> ERROR_BAD_NETPATH.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace win32::posix {

// The POSIX path for Windows path text, or nullopt with the Windows error in error.
// Text that is not valid UTF-16 fails with ERROR_INVALID_NAME.
std::optional<std::string> toPosixPath(std::u16string_view windowsPath, DWORD& error);

// The Windows form of an absolute POSIX path: /a/b -> Z:\a\b, / -> Z:\ .
std::u16string toWindowsPath(std::string_view posixPath);

}  // namespace win32::posix
