// A message box as a block of text on standard error, the OK button being Enter.
#include "win32/ui.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "win32/runtime.h"

namespace win32 {
namespace {

// Reads byte by byte so that nothing after the line is taken from the terminal.
void waitForEnter() {
    char c = 0;
    for (;;) {
        const ssize_t result = ::read(STDIN_FILENO, &c, 1);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0 || c == '\n') return;
    }
}

}  // namespace

int MessageBoxW(HWND, const char16_t* text, const char16_t* caption, UINT) {
    std::u16string block = caption != nullptr ? caption : u"Error";
    block += u'\n';
    if (text != nullptr) block += text;
    block += u"\n[OK]\n";
    writeStandardErrorW(block);
    if (::isatty(STDIN_FILENO)) waitForEnter();
    return IDOK;
}

}  // namespace win32
