// A program that opens the address it is given with win32::ShellExecuteW and prints the
// answer and the thread's last error after it, as two decimal numbers on one line.
#include <cstdint>
#include <cstdio>

#include "veltrane/win32/WideMain.h"
#include "win32/errors.h"
#include "win32/shell.h"

int wideMain(int argc, char16_t** argv) {
    if (argc != 2) return 1;
    const auto answer = reinterpret_cast<std::intptr_t>(
        win32::ShellExecuteW(nullptr, nullptr, argv[1], nullptr, nullptr, win32::SW_SHOW));
    const unsigned long error = win32::GetLastError();
    return std::printf("%ld %lu\n", static_cast<long>(answer), error) > 0 ? 0 : 1;
}
