// CreateHardLinkW: link(2), with Windows' answer for a name that exists.
#include <unistd.h>

#include <cerrno>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/path_mapping.h"

namespace win32 {

BOOL CreateHardLinkW(const char16_t* fileName, const char16_t* existingFileName, SECURITY_ATTRIBUTES*) {
    const std::optional<std::string> link = posix::toPosixPathOrSetLastError(fileName);
    if (!link) return FALSE;
    const std::optional<std::string> existing = posix::toPosixPathOrSetLastError(existingFileName);
    if (!existing) return FALSE;
    if (::link(existing->c_str(), link->c_str()) == 0) return TRUE;
    // Which of the two names is missing decides between a missing file and a missing path.
    const int error = errno;
    if (error == ENOENT && ::access(existing->c_str(), F_OK) != 0)
        return posix::failWith(posix::windowsErrorFromErrno(error, *existing));
    return posix::failWith(posix::windowsErrorFromErrno(error, *link));
}

}  // namespace win32
