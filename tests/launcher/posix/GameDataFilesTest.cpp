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

UpdateOutcome leftoverBackup() {
    UpdateOutcome written;
    written.result = UpdateResult::LEFTOVER_BACKUP;
    written.failedStep = UpdateStep::cleanup;
    written.error = 32;
    written.installed = u"Z:\\games\\ä€𝄞\\launcher.exe";
    written.newVersion = u"Z:\\downloads\\launcher.exe";
    written.backup = written.installed + u".backup";
    written.time = "2024-05-01 12:00:00.0000000";
    return written;
}

TEST_F(GameDataFiles, LastOutcomeIsTheRecordBesideTheLog) {
    EXPECT_FALSE(lastUpdateOutcome().has_value()) << "no update has run yet";
    make_folder(gameFolder());
    const UpdateOutcome written = leftoverBackup();
    write_file(gameFolder() / kUpdateLogFileName,
               "[Info: 2024-05-01 11:59:58.5000000: NativeUpdaterWin32.cpp(201)] 01-05-2024 13:59:58 - going to update\n"
               "[Info: 2024-05-01 12:00:00.0000000: NativeUpdaterWin32.cpp(480)] Update succeeded!\n");
    write_file(gameFolder() / kUpdateOutcomeFileName, formatOutcomeRecord(written));
    const std::optional<UpdateOutcome> read = lastUpdateOutcome();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, written) << formatOutcomeRecord(*read);

    const std::string whole = formatOutcomeRecord(written);
    for (const std::string& broken : {std::string(), whole.substr(0, 40), std::string(2 << 20, ' '),
                                      // Whole, but past the largest record a reader takes in.
                                      whole + std::string((1 << 20) - whole.size() + 1, ' ')}) {
        write_file(gameFolder() / kUpdateOutcomeFileName, broken);
        EXPECT_FALSE(lastUpdateOutcome().has_value()) << broken.size();
    }
}

// The log is the last run's own (each run starts it afresh): a record older than the log's
// first line is an earlier run's, left because the last one could not write its own (a
// program held the record) or wrote none (a simulation, a run that was stopped).
TEST_F(GameDataFiles, RecordOfAnEarlierRunIsNotTheLastRunsOutcome) {
    make_folder(gameFolder());
    write_file(gameFolder() / kUpdateOutcomeFileName, formatOutcomeRecord(leftoverBackup()));
    const struct {
        const char* log;
        bool read;
    } cases[] = {
        {"[Info: 2024-05-01 11:59:58.5000000: NativeUpdaterWin32.cpp(201)] start\n", true},
        {"[Info: 2024-05-01 12:00:00.0000000: NativeUpdaterWin32.cpp(201)] start\r\n", true},
        {"[Info: 2024-05-01 12:00:00.0000001: NativeUpdaterWin32.cpp(201)] start\n", false},
        {"[Warning: 2025-01-01 00:00:00.0000000: NativeUpdaterWin32.cpp(201)] start\n", false},
        {"[Info: 2024-05-01 11:59:58: NativeUpdaterWin32.cpp(201)] start\n", false},
        {"Info: 2024-05-01 11:59:58.5000000: NativeUpdaterWin32.cpp(201)] start\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        write_file(gameFolder() / kUpdateLogFileName, c.log);
        EXPECT_EQ(lastUpdateOutcome().has_value(), c.read) << c.log;
    }
    stdfs::remove(gameFolder() / kUpdateLogFileName);
    EXPECT_FALSE(lastUpdateOutcome().has_value()) << "without a log no record can be told to be the last run's";
}

}  // namespace
}  // namespace veltrane::launcher
