// Message boxes.
#pragma once

#include "win32/types.h"

namespace win32 {

constexpr UINT MB_OK = 0x0;
constexpr int IDOK = 1;

// Shows text under caption (null: "Error") and waits for OK. Returns IDOK, or 0 with
// GetLastError set when no box could be shown (on Windows also when user32 cannot be
// loaded from the system folder).
//
// On POSIX the box is one block on standard error: the caption on its own line, the
// text, then a line "[OK]". When standard input is a terminal it waits for Enter;
// otherwise it returns at once.
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

}  // namespace win32
