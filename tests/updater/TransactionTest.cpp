// The replacement transaction over scripted file operations: its log lines, calls and codes.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NativeUpdater/windows/NativeUpdaterWin32.h"
#include "tests/support/RecordingSink.h"

namespace veltrane::updater {
namespace {

using Lines = std::vector<std::string>;

// One scripted outcome of a MoveFileExW or DeleteFileW call.
struct Outcome {
    win32::BOOL result;
    win32::DWORD error;
};

// What GetFileAttributesW finds for the paths named; every other path is a plain file.
using Attributes = std::map<std::string, win32::DWORD>;
constexpr win32::DWORD kMissing = win32::INVALID_FILE_ATTRIBUTES;

// A system whose moves, deletes and copies answer from a script (success once it runs out),
// whose files have fixed attributes and whose sleeps return at once, recording what the
// transaction asked for.
class ScriptedSystem {
public:
    explicit ScriptedSystem(std::deque<Outcome> script, Attributes attributes = {})
        : script_(std::move(script)), attributes_(std::move(attributes)) {}

    TransactionSystem system() {
        TransactionSystem s;
        s.moveFileEx = [this](const char16_t* from, const char16_t* to, win32::DWORD flags) {
            calls.push_back("move " + narrow(from) + " " + narrow(to) + " " + std::to_string(flags));
            return next();
        };
        s.deleteFile = [this](const char16_t* file) {
            calls.push_back("delete " + narrow(file));
            return next();
        };
        s.copyIntoPlace = [this](const char16_t* from, const char16_t* to) {
            calls.push_back("copy " + narrow(from) + " " + narrow(to));
            return next();
        };
        s.removeInterruptedCopies = [this](const char16_t* target) { calls.push_back("remove copies " + narrow(target)); };
        s.getFileAttributes = [this](const char16_t* file) {
            const auto found = attributes_.find(narrow(file));
            if (found == attributes_.end()) return win32::FILE_ATTRIBUTE_NORMAL;
            if (found->second == kMissing) lastError_ = win32::ERROR_FILE_NOT_FOUND;
            return found->second;
        };
        s.setFileAttributes = [this](const char16_t* file, win32::DWORD attributes) {
            calls.push_back("attributes " + narrow(file) + " " + std::to_string(attributes));
            return win32::TRUE;
        };
        s.getLastError = [this] { return lastError_; };
        s.setLastError = [this](win32::DWORD error) { lastError_ = error; };
        s.sleep = [this](win32::DWORD ms) { sleeps.push_back(ms); };
        return s;
    }

    Lines calls;
    std::vector<win32::DWORD> sleeps;

private:
    static std::string narrow(const char16_t* text) { return std::string(text, text + std::char_traits<char16_t>::length(text)); }
    win32::BOOL next() {
        if (script_.empty()) return win32::TRUE;
        const Outcome o = script_.front();
        script_.pop_front();
        lastError_ = o.error;
        return o.result;
    }
    std::deque<Outcome> script_;
    Attributes attributes_;
    win32::DWORD lastError_ = 0;
};

std::deque<Outcome> failures(int count, win32::DWORD error) {
    return std::deque<Outcome>(static_cast<std::size_t>(count), Outcome{win32::FALSE, error});
}
std::deque<Outcome> operator+(std::deque<Outcome> a, const std::deque<Outcome>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const std::deque<Outcome> kSuccess = {{win32::TRUE, 0}};
// Install attempts whose move finds another volume and whose copy then fails.
std::deque<Outcome> copiesThatFail(int count, win32::DWORD error) {
    std::deque<Outcome> script;
    for (int i = 0; i < count; ++i) script = script + failures(1, win32::ERROR_NOT_SAME_DEVICE) + failures(1, error);
    return script;
}

// The retry lines before attempts 2..attempts, each with the code of the failed attempt.
Lines retries(int attempts, std::int32_t code) {
    Lines lines;
    for (int i = 2; i <= attempts; ++i)
        lines.push_back("Error: " + std::to_string(code) + ", going for attempt " + std::to_string(i) + "...");
    return lines;
}
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Lines kBackingUp = {"Info: Backing up previous version of the launcher..."};
const Lines kBackedUp = {"Info: Previous version has been backed up as C:\\g\\launcher.exe.backup.",
                         "Info: Installing new version of the launcher..."};
const Lines kInstalled = {"Info: Moved C:\\dl\\new.exe to C:\\g\\launcher.exe successfully.",
                          "Info: Removing backup file C:\\g\\launcher.exe.backup"};
const Lines kRemoved = {"Info: Removed backup C:\\g\\launcher.exe.backup successfully."};
const Lines kInstallFailed = {"Error: Failed to install update: C:\\dl\\new.exe. Going to attempt a rollback.",
                              "Info: Restoring the old version of the launcher..."};
const Lines kRestored = {"Info: Restored C:\\g\\launcher.exe.backup to C:\\g\\launcher.exe successfully."};
const Lines kNotRestored = {"Error: Could not restore file by moving: C:\\g\\launcher.exe.backup to "
                            "C:\\g\\launcher.exe!!! This is a fatal error."};
const Lines kResumed = {"Info: Found no C:\\g\\launcher.exe but its backup C:\\g\\launcher.exe.backup: the previous "
                        "version is already backed up, going on with the install.",
                        "Info: Installing new version of the launcher..."};
const Lines kBackupFailed = {"Error: Could not back up file: C:\\g\\launcher.exe by moving to C:\\g\\launcher.exe.backup."};
Lines leftover(int code) {
    return {"Warning: Couldn't remove previous version backup: C:\\g\\launcher.exe.backup with error code " +
            std::to_string(code) + ". This is probably OK, but we are not happy about it..."};
}

struct Row {
    const char* name;
    std::deque<Outcome> script;
    UpdateResult result;
    std::int32_t errorCode;
    Lines log;
    std::size_t pauses;
    Attributes attributes = {};
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class Transaction : public ::testing::TestWithParam<Row> {};

TEST_P(Transaction, LogsEveryStepAndLeavesTheLastCode) {
    const Row& row = GetParam();
    ScriptedSystem scripted(row.script, row.attributes);
    testing::RecordingSink sink;
    std::int32_t errorCode = 0;
    const UpdateResult result = performUpdate(u"C:\\dl\\new.exe", u"C:\\g\\launcher.exe",
                                              u"C:\\g\\launcher.exe.backup", errorCode, false,
                                              UpdateResult::COMPLETE_FAILURE, scripted.system());
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(errorCode, row.errorCode);
    EXPECT_EQ(sink.levelsAndTexts(), row.log);
    EXPECT_EQ(scripted.sleeps, std::vector<win32::DWORD>(row.pauses, 1000));
    for (const std::string& line : sink.lines())
        EXPECT_NE(line.find(": NativeUpdaterWin32.cpp("), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Transaction,
    ::testing::Values(
        Row{"every_step_succeeds_at_once", {}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kBackedUp + kInstalled + kRemoved, 0},
        Row{"current_file_missing", failures(30, 2), UpdateResult::BACKUP_FAILED, 2,
            kBackingUp + retries(30, 2) + kBackupFailed, 29},
        Row{"backup_succeeds_at_fifth_attempt", failures(4, 32), UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + retries(5, 32) + kBackedUp + kInstalled + kRemoved, 4},
        Row{"install_fails_rollback_succeeds", kSuccess + failures(30, 5), UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kBackedUp + retries(30, 5) + kInstallFailed + kRestored, 29},
        Row{"install_and_rollback_fail", kSuccess + failures(30, 5) + failures(120, 32),
            UpdateResult::COMPLETE_FAILURE, 32,
            kBackingUp + kBackedUp + retries(30, 5) + kInstallFailed + retries(120, 32) + kNotRestored, 148},
        Row{"rollback_succeeds_late", kSuccess + failures(30, 5) + failures(7, 32), UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kBackedUp + retries(30, 5) + kInstallFailed + retries(8, 32) + kRestored, 36},
        Row{"backup_cannot_be_deleted", kSuccess + kSuccess + failures(30, 5), UpdateResult::LEFTOVER_BACKUP, 5,
            kBackingUp + kBackedUp + kInstalled + retries(30, 5) + leftover(5), 29},
        Row{"delete_fails_once_then_works", kSuccess + kSuccess + failures(1, 32),
            UpdateResult::COMPLETE_SUCCESS, 32, kBackingUp + kBackedUp + kInstalled + retries(2, 32) + kRemoved, 1},
        Row{"negative_code_prints_signed", failures(30, 0x80070005), UpdateResult::BACKUP_FAILED,
            static_cast<std::int32_t>(0x80070005), kBackingUp + retries(30, -2147024891) + kBackupFailed, 29},
        Row{"install_fails_once_then_works", kSuccess + failures(1, 32), UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kBackedUp + retries(2, 32) + kInstalled + kRemoved, 1},
        Row{"backup_already_deleted_by_another_updater", kSuccess + kSuccess + failures(1, 2),
            UpdateResult::COMPLETE_SUCCESS, 0, kBackingUp + kBackedUp + kInstalled + kRemoved, 0},
        // A folder stays a folder: the install gives up at once and the old version returns.
        Row{"new_version_is_a_folder", {}, UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kBackedUp + kInstallFailed + kRestored, 0,
            {{"C:\\dl\\new.exe", win32::FILE_ATTRIBUTE_DIRECTORY}}},
        Row{"new_version_is_a_folder_and_rollback_fails", kSuccess + failures(120, 32),
            UpdateResult::COMPLETE_FAILURE, 32,
            kBackingUp + kBackedUp + kInstallFailed + retries(120, 32) + kNotRestored,
            119, {{"C:\\dl\\new.exe", win32::FILE_ATTRIBUTE_DIRECTORY}}},
        // An earlier run stopped after its backup: the install goes on from there.
        Row{"only_the_backup_is_there", {}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kResumed + kInstalled + kRemoved, 0, {{"C:\\g\\launcher.exe", kMissing}}},
        Row{"only_the_backup_is_there_and_new_version_missing", failures(30, 2), UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kResumed + retries(30, 2) + kInstallFailed + kRestored, 29,
            {{"C:\\g\\launcher.exe", kMissing}}},
        Row{"neither_launcher_nor_backup", failures(30, 2), UpdateResult::BACKUP_FAILED, 2,
            kBackingUp + retries(30, 2) + kBackupFailed, 29,
            {{"C:\\g\\launcher.exe", kMissing}, {"C:\\g\\launcher.exe.backup", kMissing}}},
        Row{"new_version_on_another_volume", kSuccess + std::deque<Outcome>{{win32::FALSE, 17}},
            UpdateResult::COMPLETE_SUCCESS, 0, kBackingUp + kBackedUp + kInstalled + kRemoved, 0},
        Row{"copy_from_another_volume_fails_on_a_full_disk", kSuccess + copiesThatFail(30, 112),
            UpdateResult::ROLLED_BACK, 0, kBackingUp + kBackedUp + retries(30, 112) + kInstallFailed + kRestored, 29}),
    [](const ::testing::TestParamInfo<Row>& param) { return std::string(param.param.name); });

TEST(Transaction, CallsEachPhaseWithItsPathsAndFlags) {
    ScriptedSystem scripted(kSuccess + failures(1, 5));
    testing::RecordingSink sink;
    std::int32_t errorCode = 0;
    performUpdate(u"N", u"C", u"C.backup", errorCode, false, UpdateResult::COMPLETE_SUCCESS, scripted.system());
    EXPECT_EQ(scripted.calls,
              (Lines{"move C C.backup 9", "remove copies C", "move N C 9", "move N C 9", "delete C.backup"}));

    ScriptedSystem rollback(kSuccess + failures(30, 5));
    performUpdate(u"N", u"C", u"C.backup", errorCode, false, UpdateResult::COMPLETE_SUCCESS, rollback.system());
    EXPECT_EQ(rollback.calls.back(), "move C.backup C 9");

    ScriptedSystem otherVolume(kSuccess + copiesThatFail(1, 112) + failures(1, win32::ERROR_NOT_SAME_DEVICE));
    performUpdate(u"N", u"C", u"C.backup", errorCode, false, UpdateResult::COMPLETE_SUCCESS, otherVolume.system());
    EXPECT_EQ(otherVolume.calls, (Lines{"move C C.backup 9", "remove copies C", "move N C 9", "copy N C", "move N C 9",
                                        "copy N C", "delete C.backup"}));
}

// The backup keeps the installed file's read-only attribute; the updater clears it, and
// nothing else, before it replaces or deletes the backup.
TEST(Transaction, ClearsTheBackupsReadOnlyAttributeBeforeReplacingOrDeletingIt) {
    constexpr win32::DWORD kArchive = 0x20;
    struct Case {
        win32::DWORD attributes;
        std::string cleared;
    };
    for (const Case& c : {Case{win32::FILE_ATTRIBUTE_READONLY | kArchive, "32"},
                          Case{win32::FILE_ATTRIBUTE_READONLY, "128"}}) {
        ScriptedSystem scripted({}, {{"C.backup", c.attributes}});
        testing::RecordingSink sink;
        std::int32_t errorCode = 0;
        EXPECT_EQ(performUpdate(u"N", u"C", u"C.backup", errorCode, false, UpdateResult::COMPLETE_FAILURE,
                                scripted.system()),
                  UpdateResult::COMPLETE_SUCCESS);
        EXPECT_EQ(scripted.calls, (Lines{"attributes C.backup " + c.cleared, "move C C.backup 9", "remove copies C",
                                         "move N C 9", "attributes C.backup " + c.cleared, "delete C.backup"}));
    }
}

// A simulated run writes what a real run with that outcome writes, makes no call and
// never pauses; its retry lines carry whatever the thread's last error is.
TEST(Transaction, SimulationMatchesTheRealRunOfEachOutcome) {
    struct Case {
        UpdateResult expected;
        std::deque<Outcome> realScript;
    };
    const Case cases[] = {
        {UpdateResult::COMPLETE_SUCCESS, {}},
        {UpdateResult::LEFTOVER_BACKUP, kSuccess + kSuccess + failures(30, 7)},
        {UpdateResult::BACKUP_FAILED, failures(30, 7)},
        {UpdateResult::ROLLED_BACK, kSuccess + failures(30, 7)},
        {UpdateResult::COMPLETE_FAILURE, kSuccess + failures(30, 7) + failures(120, 7)},
    };
    for (const Case& c : cases) {
        ScriptedSystem real(c.realScript);
        testing::RecordingSink realLog;
        std::int32_t realCode = 0;
        performUpdate(u"N", u"C", u"B", realCode, false, c.expected, real.system());

        ScriptedSystem simulated({});
        TransactionSystem system = simulated.system();
        system.getLastError = [] { return win32::DWORD{7}; };
        testing::RecordingSink simulatedLog;
        std::int32_t simulatedCode = 0;
        EXPECT_EQ(performUpdate(u"N", u"C", u"B", simulatedCode, true, c.expected, system), c.expected);
        EXPECT_EQ(simulatedLog.levelsAndTexts(), realLog.levelsAndTexts()) << static_cast<int>(c.expected);
        EXPECT_EQ(simulatedCode, realCode);
        EXPECT_TRUE(simulated.calls.empty());
        EXPECT_TRUE(simulated.sleeps.empty());
    }
}

TEST(Transaction, ExpectedResultDoesNotSteerARealRun) {
    for (int expected = 0; expected <= 4; ++expected) {
        ScriptedSystem scripted(kSuccess + failures(30, 5));
        testing::RecordingSink sink;
        std::int32_t errorCode = 0;
        EXPECT_EQ(performUpdate(u"N", u"C", u"B", errorCode, false, static_cast<UpdateResult>(expected),
                                scripted.system()),
                  UpdateResult::ROLLED_BACK);
    }
}

}  // namespace
}  // namespace veltrane::updater
