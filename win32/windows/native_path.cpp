// Windows paths are the native ones; wchar_t holds the same UTF-16 code units.
#include "win32/native_path.h"

#include <string>

namespace win32 {

std::filesystem::path nativePath(std::u16string_view windowsPath) {
    return std::filesystem::path(std::wstring(windowsPath.begin(), windowsPath.end()));
}

}  // namespace win32
