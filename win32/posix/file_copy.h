// Copying an open file's bytes, permission bits and times into another open file: what
// CopyFileW does and what MoveFileExW does across file systems.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

#include "win32/posix/kernel_object.h"
#include "win32/types.h"

namespace win32::posix {

// The file at path opened for reading as a copy's source, as CopyFileW opens it (sharing
// everything); null with the Windows error in error when it cannot be.
std::unique_ptr<FileDescriptor> openCopySource(const std::string& path, DWORD& error);

// Claims the file open at fd as a copy's new file, as CopyFileW writes it: for writing,
// sharing reading and writing. Returns ERROR_SUCCESS or ERROR_SHARING_VIOLATION.
DWORD claimCopyTarget(int fd);

// Copies every byte of input, from its current offset to its end, into output, then gives
// output sourceStatus's permission bits and times where its file system can hold them.
// Returns 0, or the errno of the step that failed.
int copyContents(int input, int output, const struct stat& sourceStatus);

}  // namespace win32::posix
