// A path in Windows form as the platform's own file calls take it (std::filesystem,
// std::ifstream), for code beside the program that opens a file the program names.
#pragma once

#include <filesystem>
#include <string_view>

namespace win32 {

// On Windows the same path. On POSIX the path our layer maps it to (drive Z: is /, see
// the path mapping); empty when it maps to none (another drive, UNC text, a name Windows
// refuses).
std::filesystem::path nativePath(std::u16string_view windowsPath);

}  // namespace win32
