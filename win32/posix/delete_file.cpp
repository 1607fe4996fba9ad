// DeleteFileW removes files and links to files; Windows refuses folders, links to folders
// and read-only files.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/file_information.h"
#include "win32/posix/path_mapping.h"

namespace win32 {

BOOL DeleteFileW(const char16_t* fileName) {
    const std::optional<std::string> path = posix::toPosixPathOrSetLastError(fileName);
    if (!path) return FALSE;
    const std::optional<posix::FileInformation> information = posix::queryFileInformation(AT_FDCWD, path->c_str());
    if (!information) return posix::failWith(posix::windowsErrorFromErrno(errno, *path));
    if ((information->attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        return posix::failWith(ERROR_ACCESS_DENIED);
    }
    if (::unlink(path->c_str()) != 0) return posix::failWith(posix::windowsErrorFromErrno(errno, *path));
    return TRUE;
}

}  // namespace win32
