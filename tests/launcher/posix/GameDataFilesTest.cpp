// What the launcher reads from the game's folder, in a home of the test's own, which only a
// POSIX test can set: the log's native path and the updater's outcome record.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/LauncherContract.h"
#include "common/OutcomeRecord.h"
#include "veltrane/launcher/LastUpdate.h"
#include "veltrane/launcher/UpdateLog.h"
#include "tests/support/TempFolder.h"
#include "tests/support/posix/ScopedEnvironmentVariable.h"

namespace veltrane::launcher {
namespace {

using namespace veltrane::testing;

class GameDataFiles : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        home_.emplace("HOME", std_path("home " + kClef).c_str());
    }
    void TearDown() override {
        home_.reset();
        TempFolder::TearDown();
    }

    stdfs::path gameFolder() const { return std_path("home " + kClef + "/.brickfall"); }

private:
    std::optional<ScopedEnvironmentVariable> home_;
};

TEST_F(GameDataFiles, LogNativePathIsThePosixPathOfTheWindowsOne) {
    EXPECT_EQ(updateLogPath(), u"Z:" + windows_path(u"home 𝄞/.brickfall/updateLog.txt"));
    EXPECT_EQ(updateLogNativePath(), gameFolder() / "updateLog.txt");
}

TEST_F(GameDataFiles, LastOutcomeIsTheRecordBesideTheLog) {
    EXPECT_FALSE(lastUpdateOutcome().has_value()) << "no update has run yet";
    make_folder(gameFolder());
    UpdateOutcome written;
    written.result = UpdateResult::LEFTOVER_BACKUP;
    written.failedStep = UpdateStep::cleanup;
    written.error = 32;
    written.installed = u"Z:\\games\\ä€𝄞\\launcher.exe";
    written.newVersion = u"Z:\\downloads\\launcher.exe";
    written.backup = written.installed + u".backup";
    written.time = "2024-05-01 12:00:00.0000000";
    write_file(gameFolder() / kUpdateOutcomeFileName, formatOutcomeRecord(written));
    const std::optional<UpdateOutcome> read = lastUpdateOutcome();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, written) << formatOutcomeRecord(*read);

    for (const std::string& broken : {std::string(), formatOutcomeRecord(written).substr(0, 40),
                                      std::string(2 << 20, ' ')}) {
        write_file(gameFolder() / kUpdateOutcomeFileName, broken);
        EXPECT_FALSE(lastUpdateOutcome().has_value()) << broken.size();
    }
}

}  // namespace
}  // namespace veltrane::launcher
