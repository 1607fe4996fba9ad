// DeleteFileW removes files and links to files; Windows refuses folders, links to folders,
// read-only files, running programs, and files held by a handle that does not share delete.
#include "win32/posix/delete_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/file_information.h"
#include "win32/posix/path_mapping.h"
#include "win32/posix/running_program.h"
#include "win32/posix/share_mode.h"

namespace win32 {

namespace posix {

DWORD deleteFile(const std::string& path) {
    const std::optional<FileInformation> information = queryFileInformation(AT_FDCWD, path.c_str());
    if (!information) return windowsErrorFromErrno(errno, path);
    if ((information->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ERROR_ACCESS_DENIED;
    // Windows opens the file for delete first, and holds that handle until the name is gone.
    DWORD sharing = ERROR_SUCCESS;
    const std::unique_ptr<FileDescriptor> claim = claimEntry(path, kDeleteKind, kAllKinds, sharing);
    if (sharing != ERROR_SUCCESS) return sharing;
    if ((information->attributes & FILE_ATTRIBUTE_READONLY) != 0 || isRunningProgram(path)) return ERROR_ACCESS_DENIED;
    if (::unlink(path.c_str()) != 0) return windowsErrorFromErrno(errno, path);
    return ERROR_SUCCESS;
}

}  // namespace posix

BOOL DeleteFileW(const char16_t* fileName) {
    const std::optional<std::string> path = posix::toPosixPathOrSetLastError(fileName);
    if (!path) return FALSE;
    const DWORD error = posix::deleteFile(*path);
    return error == ERROR_SUCCESS ? TRUE : posix::failWith(error);
}

}  // namespace win32
