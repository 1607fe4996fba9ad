// Message boxes from user32, loaded from the system folder.
#include "win32/ui.h"

#include "win32/windows/system_library.h"

namespace win32 {

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
    static const SystemFunction<decltype(::MessageBoxW)> messageBox(L"user32.dll", "MessageBoxW");
    const auto function = messageBox.get();
    if (function == nullptr) return 0;
    return function(static_cast<::HWND>(owner), as_wcstr(text), as_wcstr(caption), type);
}

}  // namespace win32
