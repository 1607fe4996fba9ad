// Opening addresses and well-known folders, from shell32 loaded from the system folder.
#include "win32/shell.h"

#include <cstdint>

#include "win32/windows/system_library.h"

#include <shellapi.h>
#include <shlobj.h>

namespace win32 {

HINSTANCE ShellExecuteW(HWND owner, const char16_t* operation, const char16_t* file,
                        const char16_t* parameters, const char16_t* directory, int showCommand) {
    // Looked up once, on the first call; a failure is remembered too, so later calls fail without
    // another try.
    static const SystemFunction<decltype(::ShellExecuteW)> shellExecute(L"shell32.dll", "ShellExecuteW");
    const auto function = shellExecute.get();
    // ShellExecuteW reports success by a value above 32. This code is 32, so a caller's usual test
    // sees a failure.
    if (function == nullptr) return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(SE_ERR_DLLNOTFOUND));
    return function(static_cast<::HWND>(owner), as_wcstr(operation), as_wcstr(file), as_wcstr(parameters),
                    as_wcstr(directory), showCommand);
}

HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, char16_t* path) {
    static const SystemFunction<decltype(::SHGetFolderPathW)> getFolderPath(L"shell32.dll", "SHGetFolderPathW");
    const auto function = getFolderPath.get();
    if (function == nullptr) {
        // get() has just set this error again from the lookup, so it holds on later calls too. It
        // is read before another call can change it.
        const ::DWORD error = ::GetLastError();
        path[0] = u'\0';
        // Error 126, for example, becomes 0x8007007E, which FAILED() recognises.
        return HRESULT_FROM_WIN32(error);
    }
    return function(static_cast<::HWND>(owner), folder, token, flags, as_writable_wcstr(path));
}

}  // namespace win32
