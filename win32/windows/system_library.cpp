// Loading the system's libraries from the system folder only.
#include "win32/windows/system_library.h"

#include <cwchar>

namespace win32 {
namespace {

// Looked up at run time: Windows 7 and Vista have it only with an update, which brings
// the LOAD_LIBRARY_SEARCH_ flags along with it.
decltype(::SetDefaultDllDirectories)* setDefaultDllDirectories() {
    static decltype(::SetDefaultDllDirectories)* const function =
        reinterpret_cast<decltype(::SetDefaultDllDirectories)*>(reinterpret_cast<void (*)()>(
            ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    return function;
}

HMODULE loadSystemLibrary(const wchar_t* library) {
    if (setDefaultDllDirectories() != nullptr) return ::LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Without the flags: the library by its full path in the system folder, and the
    // libraries it needs looked for in that folder first.
    wchar_t path[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0) return nullptr;
    if (length + 1 + std::wcslen(library) >= MAX_PATH) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    path[length] = L'\\';
    std::wcscpy(path + length + 1, library);
    return ::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

void restrictLibrarySearch() {
    const auto setDefault = setDefaultDllDirectories();
    if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    ::SetDllDirectoryW(L"");
}

FARPROC findSystemFunction(const wchar_t* library, const char* name) {
    const HMODULE module = loadSystemLibrary(library);
    if (module == nullptr) return nullptr;
    const FARPROC address = ::GetProcAddress(module, name);
    if (address == nullptr) {
        const DWORD error = ::GetLastError();
        ::FreeLibrary(module);
        ::SetLastError(error);
    }
    return address;
}

}  // namespace win32
