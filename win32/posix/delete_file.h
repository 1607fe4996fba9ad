// Deleting a file under Windows' rules, for DeleteFileW and for a move that copies.
#pragma once

#include <string>

#include "win32/types.h"

namespace win32::posix {

// Deletes the file or link at path as DeleteFileW does: folders, links to folders,
// read-only files and running programs are refused (ERROR_ACCESS_DENIED), and so is a file
// another handle holds without sharing delete (ERROR_SHARING_VIOLATION). Returns
// ERROR_SUCCESS or the Windows error.
DWORD deleteFile(const std::string& path);

}  // namespace win32::posix
