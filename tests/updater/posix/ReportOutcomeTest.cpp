// The outcome report of real runs: what it returns, which launcher it starts with which
// arguments, and which page it opens. The launcher is the stand-in, which records its
// arguments; the shell is an xdg-open of the test's own on PATH, which records the address.
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NativeUpdater/windows/NativeUpdaterWin32.h"
#include "common/BuildInfo.h"
#include "logging/LogSystem.h"
#include "veltrane/common/Utf.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TempFolder.h"
#include "tests/support/posix/ScopedEnvironmentVariable.h"

namespace veltrane::updater {
namespace {

using namespace veltrane::testing;

// Standard input off the terminal while the test runs, so that the message box does not wait
// for Enter.
class StandardInputFromNowhere {
public:
    StandardInputFromNowhere() : saved_(::dup(0)) {
        const int nowhere = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::dup2(nowhere, 0);
        ::close(nowhere);
    }
    ~StandardInputFromNowhere() {
        ::dup2(saved_, 0);
        ::close(saved_);
    }
    StandardInputFromNowhere(const StandardInputFromNowhere&) = delete;
    StandardInputFromNowhere& operator=(const StandardInputFromNowhere&) = delete;

private:
    int saved_;
};

// Lines of a file that holds one entry per terminator, or none when there is no file.
std::vector<std::string> entries(const stdfs::path& file, char terminator) {
    std::vector<std::string> out;
    if (!stdfs::exists(file)) return out;
    std::string entry;
    for (const char c : read_file(file)) {
        if (c == terminator) {
            out.push_back(entry);
            entry.clear();
        } else {
            entry += c;
        }
    }
    return out;
}

// Waits until every process the report started has ended.
void waitForChildren() {
    int status = 0;
    while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {
    }
}

class ReportOutcome : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        make_folder(std_path("bin"));
        write_file(std_path("bin/xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" +
                                                 std_path("opened").string() + "\"\n");
        ASSERT_EQ(::chmod(std_path("bin/xdg-open").c_str(), 0755), 0);
        path_.emplace("PATH", (std_path("bin").string() + ":/usr/bin:/bin").c_str());
        record_.emplace("VELTRANE_STAND_IN_RECORD", std_path("arguments").c_str());
        runtimeFolder_.emplace("XDG_RUNTIME_DIR", std_path().c_str());
    }
    void TearDown() override {
        runtimeFolder_.reset();
        record_.reset();
        path_.reset();
        TempFolder::TearDown();
    }

    // Runs the report as a real run would, and waits for what it started.
    int report(UpdateResult result, std::vector<std::u16string> passThroughArgs) {
        const StandardInputFromNowhere input;
        InstanceLock guard("VeltraneLauncher");
        const int exitCode = reportOutcome(result, 5, to_utf16(STAND_IN_LAUNCHER_PATH),
                                           to_utf16(STAND_IN_LAUNCHER_PATH ".backup"), false,
                                           passThroughArgs, guard);
        waitForChildren();
        return exitCode;
    }
    std::vector<std::string> launcherArguments() const { return entries(std_path("arguments"), '\0'); }
    bool launcherStarted() const { return stdfs::exists(std_path("arguments")); }
    std::vector<std::string> openedAddresses() const { return entries(std_path("opened"), '\n'); }

    RecordingSink sink;

private:
    std::optional<ScopedEnvironmentVariable> path_, record_, runtimeFolder_;
};

TEST_F(ReportOutcome, EachOutcomeOfARealRun) {
    struct Case {
        UpdateResult result;
        const char* logged;
        bool skipUpdate;
    };
    const Case cases[] = {
        {UpdateResult::COMPLETE_SUCCESS, "Info: Update succeeded!", false},
        {UpdateResult::LEFTOVER_BACKUP, "Info: Update succeeded!", false},
        {UpdateResult::BACKUP_FAILED, "Error: Update failed!", true},
        {UpdateResult::ROLLED_BACK, "Error: Update failed!", true},
    };
    for (const Case& c : cases) {
        const int result = static_cast<int>(c.result);
        stdfs::remove(std_path("arguments"));
        EXPECT_EQ(report(c.result, {u"--channel", u"a b", u"\u00e4\u20ac\U0001D11E"}), 0) << result;
        EXPECT_EQ(sink.levelsAndTexts().back(), c.logged) << result;
        std::vector<std::string> expected = {"--channel", "a b", "\u00e4\u20ac\U0001D11E"};
        if (c.skipUpdate) expected.push_back("--skipUpdate");
        EXPECT_EQ(launcherArguments(), expected) << result;
        EXPECT_EQ(openedAddresses(), std::vector<std::string>()) << result;
    }
}

// A launcher that a program holds open for writing (a scanner, another updater asking whether
// it runs) cannot be started meanwhile: the start is tried again, once a second, and the holder
// lets go when the first retry is logged.
TEST_F(ReportOutcome, ALauncherHeldForWritingIsStartedOnceLetGo) {
    const stdfs::path launcher = std_path("launcher");
    stdfs::copy_file(STAND_IN_LAUNCHER_PATH, launcher);
    int writer = ::open(launcher.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::vector<std::string> retries;
    logging::logSystem->setSink([&writer, &retries](std::string_view line) {
        if (line.find(", going for attempt ") == std::string_view::npos) return;
        retries.emplace_back(line.substr(line.find(")] ") + 3));
        if (writer >= 0) ::close(writer);
        writer = -1;
    });
    std::vector<std::u16string> arguments = {u"--a"};
    {
        const StandardInputFromNowhere input;
        InstanceLock guard("VeltraneLauncher");
        EXPECT_EQ(reportOutcome(UpdateResult::COMPLETE_SUCCESS, 0, to_utf16(launcher.string()),
                                to_utf16(launcher.string() + ".backup"), false, arguments, guard),
                  0);
        waitForChildren();
    }
    logging::logSystem->setSink([](std::string_view) {});
    EXPECT_EQ(retries, std::vector<std::string>{"32, going for attempt 2..."});
    EXPECT_EQ(launcherArguments(), std::vector<std::string>{"--a"});
}

TEST_F(ReportOutcome, CompleteFailureOpensTheReinstallPageAndExitsWithOne) {
    EXPECT_EQ(report(UpdateResult::COMPLETE_FAILURE, {u"--channel"}), 1);
    EXPECT_EQ(openedAddresses(), std::vector<std::string>{buildInfo.reinstallUrl});
    EXPECT_FALSE(launcherStarted()) << "no launcher to start after a complete failure";
    EXPECT_EQ(sink.levelsAndTexts(),
              std::vector<std::string>{"Error: Update failed completely and the launcher is unrecoverable!"});
}

}  // namespace
}  // namespace veltrane::updater
