// The process's current directory, in Windows form.
#include <unistd.h>

#include <cerrno>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/path_mapping.h"
#include "win32/posix/text_buffer.h"

namespace win32 {

DWORD GetCurrentDirectoryW(DWORD bufferLength, char16_t* buffer) {
    DWORD error = ERROR_SUCCESS;
    const std::optional<std::u16string> current = posix::currentWindowsDirectory(error);
    if (!current) return posix::failWith(error, 0);
    return posix::copyToBuffer(*current, bufferLength, buffer);
}

BOOL SetCurrentDirectoryW(const char16_t* pathName) {
    if (pathName == nullptr) return posix::failWith(ERROR_INVALID_PARAMETER);
    // Windows makes the path full first, so empty text is an invalid name here.
    DWORD error = ERROR_SUCCESS;
    const std::optional<std::u16string> full = posix::fullWindowsPath(pathName, error);
    if (!full) return posix::failWith(error);
    const std::optional<std::string> path = posix::toPosixPathOrSetLastError(full->c_str());
    if (!path) return FALSE;
    if (::chdir(path->c_str()) != 0) return posix::failWith(posix::windowsErrorForFolder(errno, *path));
    return TRUE;
}

}  // namespace win32
