// The shell: opening addresses and well-known folders.
#pragma once

#include "win32/types.h"

namespace win32 {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
    return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}

constexpr int SW_SHOW = 5;
// ShellExecuteW's failure for an operation there is no program for.
constexpr DWORD SE_ERR_NOASSOC = 31;
constexpr int CSIDL_APPDATA = 0x1A;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// Opens file (an address) with its default program, without waiting for it. Returns a
// value greater than 32 on success, else an error number such as ERROR_FILE_NOT_FOUND. On
// Windows, when shell32 cannot be loaded from the system folder: SE_ERR_DLLNOTFOUND (32),
// with GetLastError set.
//
// On POSIX this starts "xdg-open file" found on PATH, the address being one argument and
// never passing through a shell; there is no xdg-open: ERROR_FILE_NOT_FOUND. operation must
// be null or "open"; parameters, directory and showCommand are not consulted.
HINSTANCE ShellExecuteW(HWND owner, const char16_t* operation, const char16_t* file,
                        const char16_t* parameters, const char16_t* directory, int showCommand);

// path must hold MAX_PATH units; on failure it holds the empty string. On Windows, when
// shell32 cannot be loaded from the system folder, the result is that error as an HRESULT.
//
// On POSIX only CSIDL_APPDATA (with or without CSIDL_FLAG_CREATE) is known, others fail
// with E_INVALIDARG. It is the Windows form of $HOME, or of the password database's home
// when HOME is unset or empty; CSIDL_FLAG_CREATE creates it when it is missing. token and
// flags are not consulted.
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, char16_t* path);

}  // namespace win32
