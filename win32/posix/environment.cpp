// Environment variables: the process's byte strings, handed out in UTF-16.
#include "win32/environment.h"

#include <cstdlib>
#include <string>

#include "veltrane/common/Utf.h"
#include "win32/errors.h"
#include "win32/posix/failure.h"
#include "win32/posix/system_text.h"

namespace win32 {

DWORD GetEnvironmentVariableW(const char16_t* name, char16_t* buffer, DWORD size) {
    const char* value = name != nullptr ? std::getenv(veltrane::to_utf8(name).c_str()) : nullptr;
    if (value == nullptr) return posix::failWith(ERROR_ENVVAR_NOT_FOUND, 0);
    const std::u16string text = posix::utf16FromSystemText(value);
    const DWORD length = static_cast<DWORD>(text.size());
    // A null or short buffer is left untouched and the answer is the size needed, terminator
    // included; on success the count leaves it out. For five characters, size 5 returns 6, while
    // size 6 copies them and returns 5.
    if (buffer == nullptr || size <= length) return length + 1;
    text.copy(buffer, length);
    buffer[length] = u'\0';
    return length;
}

}  // namespace win32
