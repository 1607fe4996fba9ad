// The shell: opening addresses and well-known folders.
#pragma once

#include "win32/types.h"

namespace win32 {

using HRESULT = std::int32_t;
constexpr HRESULT S_OK = 0;

constexpr int SW_SHOW = 5;
constexpr int CSIDL_APPDATA = 0x1A;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;

// Returns a value greater than 32 on success.
HINSTANCE ShellExecuteW(HWND owner, const char16_t* operation, const char16_t* file,
                        const char16_t* parameters, const char16_t* directory, int showCommand);
// path must hold MAX_PATH units.
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, char16_t* path);

}  // namespace win32
