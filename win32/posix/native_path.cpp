// The POSIX path a Windows path maps to, as every call of our layer maps it.
#include "win32/native_path.h"

#include <optional>
#include <string>

#include "win32/posix/path_mapping.h"

namespace win32 {

std::filesystem::path nativePath(std::u16string_view windowsPath) {
    DWORD error = 0;
    const std::optional<std::string> posixPath = posix::toPosixPath(windowsPath, error);
    return posixPath ? std::filesystem::path(*posixPath) : std::filesystem::path();
}

}  // namespace win32
