// A launcher installed in a folder "game" and a new version of it in "download", for the
// tests of the install.
#pragma once

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/TempFolder.h"
#include "win32/process.h"

namespace veltrane::updater {

class InstallCopyFixture : public testing::TempFolder {
protected:
    void SetUp() override {
        testing::TempFolder::SetUp();
        testing::make_folder(std_path(u"game"));
        testing::make_folder(std_path(u"download"));
        testing::write_file(std_path(u"game/launcher.exe"), "old version");
        // This build's own updater is a complete program of the platform; the bytes after it
        // make each new version a version of its own.
        newBytes = testing::read_file(std::filesystem::path(PROGRAM_SAMPLES_PATH) / "own-program");
        for (int i = 0; i < 100000; ++i) newBytes += static_cast<char>(i * 31);
        testing::write_file(std_path(u"download/new \u00e4\u20ac\U0001D11E.exe"), newBytes);
    }

    std::filesystem::path downloaded() const { return std_path(u"download/new \u00e4\u20ac\U0001D11E.exe"); }
    std::u16string download() const { return windows_path(u"download/new \u00e4\u20ac\U0001D11E.exe"); }
    std::u16string target() const { return windows_path(u"game/launcher.exe"); }
    std::u16string backup() const { return windows_path(u"game/launcher.exe.backup"); }
    // The name of this run's copy beside the launcher.
    static std::string copyName() {
        std::ostringstream name;
        name << "~nu" << std::uppercase << std::hex << win32::GetCurrentProcessId();
        return name.str();
    }
    std::set<std::string> gameFolder() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(std_path(u"game")))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::string newBytes;
};

}  // namespace veltrane::updater
