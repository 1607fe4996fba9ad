// Opening addresses and well-known folders, from shell32.
#include "win32/shell.h"

#include "win32/windows/windows_sdk.h"

#include <shellapi.h>
#include <shlobj.h>

namespace win32 {

HINSTANCE ShellExecuteW(HWND owner, const char16_t* operation, const char16_t* file,
                        const char16_t* parameters, const char16_t* directory, int showCommand) {
    return ::ShellExecuteW(static_cast<::HWND>(owner), as_wcstr(operation), as_wcstr(file),
                           as_wcstr(parameters), as_wcstr(directory), showCommand);
}

HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, char16_t* path) {
    return ::SHGetFolderPathW(static_cast<::HWND>(owner), folder, token, flags, as_writable_wcstr(path));
}

}  // namespace win32
