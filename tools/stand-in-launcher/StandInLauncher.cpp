// A stand-in for the game launcher, for tests and the demo, built on the launcher's library
// like a real launcher: it holds the named object "VeltraneLauncher" while it runs, can start
// the updater, and records what it was given.
//
//   stand-in-launcher [--hold-ms=N] [--hold-until=RELEASE] [--start-updater UPDATER INSTALLED NEW [ARGS...] | ARGS...]
//
// It holds the name, then appends every argument after the program name, as UTF-8 followed
// by a NUL byte, to the file named by the environment variable VELTRANE_STAND_IN_RECORD
// when that is set, and "console" or "no console" and a line feed
// (whether it has a console) to the file named by VELTRANE_STAND_IN_CONSOLE_RECORD when
// that is set. With --start-updater it then starts UPDATER for INSTALLED and NEW, handing
// ARGS back, as a launcher does before it exits; if the updater cannot be started it exits
// at once with the Windows error as its exit code. It keeps the name for N milliseconds more
// (default 0) and, with --hold-until, until a file RELEASE exists; then it releases the name
// and exits with 0.
#include <cstdlib>
#include <string>
#include <vector>

#include "common/Utf.h"
#include "launcher/LauncherInstance.h"
#include "launcher/UpdaterStart.h"
#include "win32/WideMain.h"
#include "win32/environment.h"
#include "win32/files.h"
#include "win32/process.h"
#include "win32/runtime.h"
#include "win32/sync.h"

namespace {

constexpr win32::DWORD kLookForReleaseEveryMs = 2;

// The variable's value; empty when it is not set.
std::u16string environmentVariable(const char16_t* name) {
    std::u16string value(64, u'\0');
    for (;;) {
        const win32::DWORD length =
            win32::GetEnvironmentVariableW(name, value.data(), static_cast<win32::DWORD>(value.size()));
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        value.resize(length);
    }
}

void appendTo(const char16_t* variable, const std::string& text) {
    const std::u16string file = environmentVariable(variable);
    if (file.empty()) return;
    const win32::Stream out(win32::_wfopen(file.c_str(), u"ab"));
    if (out.valid()) win32::fwrite(text.data(), 1, text.size(), out.get());
}

void record(const std::vector<std::u16string>& arguments) {
    std::string text;
    for (const std::u16string& argument : arguments) {
        text += veltrane::to_utf8(argument);
        text += '\0';
    }
    appendTo(u"VELTRANE_STAND_IN_RECORD", text);
    appendTo(u"VELTRANE_STAND_IN_CONSOLE_RECORD", win32::GetConsoleWindow() != nullptr ? "console\n" : "no console\n");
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
    std::u16string release;
    std::size_t next = 0;
    for (std::u16string value; next < arguments.size(); ++next) {
        if (optionValue(arguments[next], u"--hold-ms=", value)) {
            holdMs = static_cast<win32::DWORD>(std::strtoul(veltrane::to_utf8(value).c_str(), nullptr, 10));
        } else if (optionValue(arguments[next], u"--hold-until=", value)) {
            release = value;
        } else {
            break;
        }
    }

    veltrane::launcher::LauncherInstance instance;
    record(arguments);

    if (next < arguments.size() && arguments[next] == u"--start-updater" && next + 3 < arguments.size()) {
        const auto handBack = arguments.begin() + static_cast<std::ptrdiff_t>(next) + 4;
        const veltrane::ProcessStart updater = veltrane::launcher::startUpdater(
            arguments[next + 1], arguments[next + 2], arguments[next + 3],
            std::vector<std::u16string>(handBack, arguments.end()));
        if (!updater.started) return static_cast<int>(updater.error);
    }
    win32::Sleep(holdMs);
    while (!release.empty() && win32::GetFileAttributesW(release.c_str()) == win32::INVALID_FILE_ATTRIBUTES)
        win32::Sleep(kLookForReleaseEveryMs);
    instance.release();
    return 0;
}
