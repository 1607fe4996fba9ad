// The one place that turns POSIX errno values into Windows numbers.
#pragma once

#include <string_view>

#include "win32/types.h"

namespace win32::posix {

// The Windows error for a failed call on posixPath. ENOENT is ERROR_FILE_NOT_FOUND when the
// path's folder exists and ERROR_PATH_NOT_FOUND when a folder on the way is missing.
DWORD windowsErrorFromErrno(int posixErrno, std::string_view posixPath = {});

// windowsErrorFromErrno for a call that needs a folder at posixPath: where something other
// than a folder stands at the path itself, Windows answers ERROR_DIRECTORY.
DWORD windowsErrorForFolder(int posixErrno, std::string_view posixPath);

// The Windows runtime's errno number for a Linux errno value (0 stays 0); a value that the
// runtime has no name for becomes its EOTHER (131).
int runtimeErrnoFromErrno(int posixErrno);

// The runtime's errno after a failed open of a file: Windows reports a folder on the way
// that is a file as a missing path, and opening a folder or writing to a running program as
// access denied.
int runtimeErrnoOfOpen(int posixErrno);

// The runtime's errno for path text that toPosixPath could not map (its Windows error): an
// invalid name, else nothing found.
int runtimeErrnoOfPathError(DWORD windowsError);

}  // namespace win32::posix
