// GetFullPathNameW: lexical, as on Windows; nothing is looked up on disk.
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/failure.h"
#include "win32/posix/path_mapping.h"
#include "win32/posix/text_buffer.h"

namespace win32 {

DWORD GetFullPathNameW(const char16_t* fileName, DWORD bufferLength, char16_t* buffer, char16_t** filePart) {
    if (fileName == nullptr) return posix::failWith(ERROR_INVALID_PARAMETER, 0);
    DWORD error = ERROR_SUCCESS;
    const std::optional<std::u16string> full = posix::fullWindowsPath(fileName, error);
    if (!full) return posix::failWith(error, 0);
    const DWORD count = posix::copyToBuffer(*full, bufferLength, buffer);
    if (filePart != nullptr && count == full->size()) {
        // The last name, or none when the path ends with a separator.
        const std::size_t separator = full->rfind(u'\\');
        *filePart = separator + 1 == full->size() ? nullptr : buffer + separator + 1;
    }
    return count;
}

}  // namespace win32
