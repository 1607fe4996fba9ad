// Message boxes from user32.
#include "win32/ui.h"

#include "win32/windows/windows_sdk.h"

namespace win32 {

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
    return ::MessageBoxW(static_cast<::HWND>(owner), as_wcstr(text), as_wcstr(caption), type);
}

}  // namespace win32
