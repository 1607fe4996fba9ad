// A launcher of a project of its own, built on the launcher library as the README tells:
// <windows.h> first, as every Windows program has it, then the library's headers.
//
//   consumer-launcher REPORT NEW    hands over to the updater beside it (UPDATER_FILE_NAME), for NEW
//   (restarted)       REPORT --restarted [--skipUpdate]
//   consumer-launcher REPORT --moved-self   renames its own file aside, reports its path, renames it back
//
// Restarted, it writes to REPORT what the library tells it, one "name=value" line each.
#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "veltrane/launcher/CurrentExecutable.h"
#include "veltrane/launcher/LastUpdate.h"
#include "veltrane/launcher/LauncherInstance.h"
#include "veltrane/launcher/SkipUpdate.h"
#include "veltrane/launcher/UpdateLog.h"
#include "veltrane/launcher/UpdaterStart.h"
#include "veltrane/win32/WideMain.h"

// Only the public folder is on the include path: none of the tree's own can meet a folder of
// the launcher's.
#if __has_include("win32/api.h") || __has_include("common/LauncherContract.h") || \
    __has_include("launcher/GameDataFile.h") || __has_include("common/Utf.h")
#error "the tree's own folders are on the launcher's include path"
#endif

namespace {

using veltrane::launcher::currentExecutablePath;

// Our paths are ASCII; the report needs nothing more.
std::string ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::u16string besideThisProgram(const std::u16string& name) {
    const std::u16string self = currentExecutablePath();
    return self.substr(0, self.find_last_of(u'\\') + 1) + name;
}

int report(const std::u16string& file, const std::vector<std::u16string>& arguments) {
    std::ofstream out{std::filesystem::path(file)};
    out << "self=" << ascii(currentExecutablePath()) << "\n";
    out << "skipUpdate=" << veltrane::launcher::skipUpdateRequested(arguments) << "\n";
    out << "logExists=" << std::filesystem::exists(veltrane::launcher::updateLogNativePath()) << "\n";
#ifdef _WIN32
    // The system's own answer, through the macros <windows.h> defines.
    wchar_t module[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    out << "systemSaysSelf=" << (length > 0 && std::u16string(module, module + length) == currentExecutablePath())
        << "\n";
#endif
    if (const auto outcome = veltrane::launcher::lastUpdateOutcome()) {
        out << "result=" << static_cast<int>(outcome->result) << "\n";
        out << "failedStep=" << static_cast<int>(outcome->failedStep) << "\n";
        out << "error=" << outcome->error << "\n";
        out << "installed=" << ascii(outcome->installed) << "\n";
        out << "newVersion=" << ascii(outcome->newVersion) << "\n";
    }
    return out ? 0 : 3;
}

}  // namespace

// Its path once its running file has another name: still the one it was started from.
int reportMovedSelf(const std::u16string& file) {
    const std::filesystem::path self = veltrane::launcher::currentExecutableNativePath();
    std::filesystem::path moved = self;
    moved += ".moved";
    std::filesystem::rename(self, moved);
    std::ofstream out{std::filesystem::path(file)};
    out << "self=" << ascii(currentExecutablePath()) << "\n";
    out << "nativeSelf=" << veltrane::launcher::currentExecutableNativePath().string() << "\n";
    out.close();
    std::filesystem::rename(moved, self);
    return out ? 0 : 3;
}

int wideMain(int argc, char16_t** argv) {
    veltrane::launcher::LauncherInstance instance;
    const std::vector<std::u16string> arguments(argv + 1, argv + argc);
    if (arguments.size() < 2) return 2;
    if (arguments[1] == u"--restarted") return report(arguments[0], arguments);
    if (arguments[1] == u"--moved-self") return reportMovedSelf(arguments[0]);

    const veltrane::ProcessStart updater =
        veltrane::launcher::startUpdater(besideThisProgram(UPDATER_FILE_NAME), currentExecutablePath(),
                                         arguments[1], {arguments[0], u"--restarted"});
    if (!updater.started) return static_cast<int>(updater.error);
    instance.release();
    return 0;
}
