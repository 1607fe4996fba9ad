// Opening an address hands it to xdg-open, the desktop's own choice of program.
#include "win32/shell.h"

#include <cstdint>
#include <string_view>

#include "veltrane/common/Utf.h"
#include "win32/errors.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/spawn.h"

namespace win32 {
namespace {

HINSTANCE result(DWORD value) { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(value)); }

// Any value above 32 means the address was handed on.
constexpr DWORD kStarted = 42;

}  // namespace

// xdg-open is not waited for; it ends as soon as it has handed the address on and is
// reaped when this process ends.
HINSTANCE ShellExecuteW(HWND, const char16_t* operation, const char16_t* file, const char16_t*, const char16_t*,
                        int) {
    if (operation != nullptr && std::u16string_view(operation) != u"open") return result(SE_ERR_NOASSOC);
    if (file == nullptr) return posix::failWith(ERROR_FILE_NOT_FOUND, result(ERROR_FILE_NOT_FOUND));
    pid_t pid = 0;
    const int failure = posix::startProgram("xdg-open", {"xdg-open", veltrane::to_utf8(file)}, true, false, pid);
    if (failure != 0) {
        const DWORD error = posix::windowsErrorFromErrno(failure);
        SetLastError(error);
        // Values above 32 would read as success.
        return result(error <= 32 ? error : SE_ERR_NOASSOC);
    }
    return result(kStarted);
}

}  // namespace win32
