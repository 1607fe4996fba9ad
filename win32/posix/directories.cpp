// CreateDirectoryW and RemoveDirectoryW. A link to a folder counts as a folder of its own,
// removed without touching its target, as Windows removes a folder link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/file_information.h"
#include "win32/posix/path_mapping.h"

namespace win32 {

BOOL CreateDirectoryW(const char16_t* pathName, SECURITY_ATTRIBUTES*) {
    const std::optional<std::string> path = posix::toPosixPathOrSetLastError(pathName);
    if (!path) return FALSE;
    if (::mkdir(path->c_str(), 0777) != 0) return posix::failWith(posix::windowsErrorFromErrno(errno, *path));
    return TRUE;
}

BOOL RemoveDirectoryW(const char16_t* pathName) {
    const std::optional<std::string> path = posix::toPosixPathOrSetLastError(pathName);
    if (!path) return FALSE;
    const std::optional<posix::FileInformation> information = posix::queryFileInformation(AT_FDCWD, path->c_str());
    if (!information) return posix::failWith(posix::windowsErrorFromErrno(errno, *path));
    if ((information->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return posix::failWith(ERROR_DIRECTORY);
    const bool isLink = (information->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((isLink ? ::unlink(path->c_str()) : ::rmdir(path->c_str())) != 0) {
        // Some file systems answer a folder that is not empty with EEXIST.
        return posix::failWith(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : posix::windowsErrorFromErrno(errno, *path));
    }
    return TRUE;
}

}  // namespace win32
