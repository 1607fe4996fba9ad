// Windows path text <-> POSIX paths, with drive Z: as the POSIX root.
//
//   Z:\a\b, Z:/a/b, z:\a\b -> /a/b        Z:\ -> /
//   \a\b, /a/b (current drive, always Z:) -> /a/b
//   Z:rest and relative text -> resolved against the current directory
//   \\?\ before a drive path is dropped; other drives -> ERROR_PATH_NOT_FOUND;
//   UNC (\\server\share) -> ERROR_BAD_NETPATH.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace win32::posix {

// The POSIX path for Windows path text, or nullopt with the Windows error in error.
// The text is first made full as GetFullPathNameW does (so "a\..\b" never touches "a"),
// unless it carries the \\?\ prefix, which Windows passes on verbatim. A name holding one
// of < > " | ? * or a control character fails with ERROR_INVALID_NAME, as do text that is
// not valid UTF-16, a "." or ".." name left in the full path ("..." leaves one) and, after
// \\?\, an empty name or a "/"; empty text fails with ERROR_PATH_NOT_FOUND. A trailing separator is
// kept, so that a file named with one fails as on Windows.
std::optional<std::string> toPosixPath(std::u16string_view windowsPath, DWORD& error);

// toPosixPath for the path argument of a Win32 call: on failure the thread's last error is
// set and nullopt returned. A null argument fails with ERROR_INVALID_PARAMETER.
std::optional<std::string> toPosixPathOrSetLastError(const char16_t* windowsPath);

// The folder holding the last name of a POSIX path, trailing slashes ignored:
// /a/b -> /a, /a -> /, / -> /, a -> .
std::string posixFolderOf(std::string_view posixPath);

// The Windows form of an absolute POSIX path: /a/b -> Z:\a\b, / -> Z:\ . Bytes that are not
// UTF-8 become U+FFFD.
std::u16string toWindowsPath(std::string_view posixPath);

// The full Windows path of Windows path text, purely lexically, as GetFullPathNameW makes
// it: separators become '\' and runs of them one, "." and ".." segments are resolved (never
// above the root), trailing dots and spaces of the last name are dropped, and text that is
// relative, rooted or drive-relative is completed from the current directory. Any drive
// and UNC text is accepted (\\?\Z: and \\.\Z: count as UNC roots). Fails (nullopt, error set) only
// for empty text (ERROR_INVALID_NAME) or when the current directory is needed and unknown.
std::optional<std::u16string> fullWindowsPath(std::u16string_view windowsPath, DWORD& error);

// The process's current directory in Windows form, or nullopt with the Windows error.
std::optional<std::u16string> currentWindowsDirectory(DWORD& error);

}  // namespace win32::posix
