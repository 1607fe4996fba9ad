// Message boxes.
#pragma once

#include "win32/types.h"

namespace win32 {

constexpr UINT MB_OK = 0x0;
constexpr int IDOK = 1;

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

}  // namespace win32
