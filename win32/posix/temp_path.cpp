// GetTempPathW: $TMPDIR when set and not empty, else /tmp, in full Windows form ending in a
// backslash.
#include <cstdlib>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/failure.h"
#include "win32/posix/path_mapping.h"
#include "win32/posix/text_buffer.h"

namespace win32 {

DWORD GetTempPathW(DWORD bufferLength, char16_t* buffer) {
    const char* variable = std::getenv("TMPDIR");
    const std::string folder = variable != nullptr && *variable != '\0' ? variable : "/tmp";
    DWORD error = ERROR_SUCCESS;
    std::optional<std::u16string> full = posix::fullWindowsPath(posix::toWindowsPath(folder), error);
    if (!full) return posix::failWith(error, 0);
    if (full->back() != u'\\') *full += u'\\';
    return posix::copyToBuffer(*full, bufferLength, buffer);
}

}  // namespace win32
