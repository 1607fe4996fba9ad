// A message box as a block of text on standard error, the OK button being Enter.
#include "win32/ui.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/Utf.h"

namespace win32 {
namespace {

void writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) return;
        written += static_cast<std::size_t>(result);
    }
}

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
    writeAll(STDERR_FILENO, veltrane::to_utf8(block));
    if (::isatty(STDIN_FILENO)) waitForEnter();
    return IDOK;
}

}  // namespace win32
