// The program's own path from GetModuleFileNameW, with a buffer grown until it fits, and its native form.
#include "veltrane/launcher/CurrentExecutable.h"

#include "win32/errors.h"
#include "win32/native_path.h"
#include "win32/process.h"
#include "win32/types.h"

namespace veltrane::launcher {

namespace {
// The longest path Windows has: 32767 characters and the terminating null.
constexpr win32::DWORD kLongestPath = 32768;
}  // namespace

std::u16string currentExecutablePath() {
    std::u16string path(win32::MAX_PATH, u'\0');
    for (;;) {
        const win32::DWORD size = static_cast<win32::DWORD>(path.size());
        const win32::DWORD length = win32::GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) return std::u16string();
        // An answer that fills the whole buffer was cut short.
        if (length < size) {
            path.resize(length);
            return path;
        }
        if (size >= kLongestPath) return std::u16string();
        path.resize(size * 2 < kLongestPath ? size * 2 : kLongestPath);
    }
}

std::filesystem::path currentExecutableNativePath() {
    const std::u16string path = currentExecutablePath();
    return path.empty() ? std::filesystem::path() : win32::nativePath(path);
}

}  // namespace veltrane::launcher
