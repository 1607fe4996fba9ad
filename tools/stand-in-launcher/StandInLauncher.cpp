// A stand-in for the game launcher, for tests and the demo. Like the real one it holds the
// named object "VeltraneLauncher" while it runs and can start the updater; it also records
// the arguments it was started with.
//
//   stand-in-launcher [--hold-ms=N] [--lock-file=PATH] [--start-updater UPDATER ARGS...] [ARGS...]
//
// It claims the name (or, with --lock-file, instead opens PATH for reading without sharing,
// as a program using the file would), then appends every argument after the program name,
// as UTF-8 followed by a NUL byte, to the file named by the environment variable
// VELTRANE_STAND_IN_RECORD when that is set. With --start-updater it then starts UPDATER
// with ARGS, as the launcher does before it exits. It keeps the name (or the file) for N
// milliseconds more (default 0) and exits with 0.
#include <cstdlib>
#include <string>
#include <vector>

#include "NativeUpdater/windows/LauncherStart.h"
#include "common/Utf.h"
#include "win32/WideMain.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/runtime.h"
#include "win32/sync.h"

namespace {

// Closes what the stand-in holds when it exits.
class Held {
public:
    explicit Held(win32::HANDLE handle) : handle_(handle) {}
    ~Held() {
        if (handle_ != nullptr && handle_ != win32::INVALID_HANDLE_VALUE) win32::CloseHandle(handle_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    win32::HANDLE handle_;
};

void record(const std::vector<std::u16string>& arguments) {
    const char* file = std::getenv("VELTRANE_STAND_IN_RECORD");
    if (file == nullptr || *file == '\0') return;
    const std::u16string name = veltrane::to_utf16(file);
    std::FILE* out = win32::_wfopen(name.c_str(), u"ab");
    if (out == nullptr) return;
    std::string text;
    for (const std::u16string& argument : arguments) {
        text += veltrane::to_utf8(argument);
        text += '\0';
    }
    win32::fwrite(text.data(), 1, text.size(), out);
    win32::fclose(out);
}

// The value of "--name=value" if argument is that option.
bool optionValue(const std::u16string& argument, const std::u16string& option, std::u16string& value) {
    if (argument.rfind(option, 0) != 0) return false;
    value = argument.substr(option.size());
    return true;
}

}  // namespace

int wideMain(int argc, char16_t** argv) {
    const std::vector<std::u16string> arguments(argv + 1, argv + argc);
    win32::DWORD holdMs = 0;
    std::u16string lockFile;
    std::size_t next = 0;
    for (std::u16string value; next < arguments.size(); ++next) {
        if (optionValue(arguments[next], u"--hold-ms=", value)) {
            holdMs = static_cast<win32::DWORD>(std::strtoul(veltrane::to_utf8(value).c_str(), nullptr, 10));
        } else if (optionValue(arguments[next], u"--lock-file=", value)) {
            lockFile = value;
        } else {
            break;
        }
    }

    const Held held(lockFile.empty()
                        ? win32::CreateMutexA(nullptr, win32::FALSE, "VeltraneLauncher")
                        : win32::CreateFileW(lockFile.c_str(), win32::GENERIC_READ, 0, nullptr,
                                             win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr));
    record(arguments);

    if (next < arguments.size() && arguments[next] == u"--start-updater" && next + 1 < arguments.size()) {
        std::u16string updater = arguments[next + 1];
        veltrane::updater::startLauncher(
            updater, std::vector<std::u16string>(arguments.begin() + static_cast<std::ptrdiff_t>(next) + 2,
                                                 arguments.end()));
    }
    win32::Sleep(holdMs);
    return 0;
}
