// The replacement transaction over scripted file operations: its log lines, calls and codes.
#include <algorithm>
#include <deque>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NativeUpdater/windows/NativeUpdaterWin32.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TempFolder.h"
#include "win32/process.h"
#include "win32/scoped_handle.h"

namespace veltrane::updater {
namespace {

using Lines = std::vector<std::string>;

// One scripted outcome of a call.
struct Outcome {
    win32::BOOL result;
    win32::DWORD error;
};
using Outcomes = std::deque<Outcome>;

// The outcomes of each call, by what it is and what it names ("move FROM TO", "delete FILE",
// "link LINK FILE", "copy FROM TO", "flush FILE", "check FILE"); a call whose script has run
// out succeeds. "running FILE" answers whether FILE's program runs: TRUE from the script,
// else not.
using Script = std::map<std::string, Outcomes>;
// What GetFileAttributesW finds for the paths named; every other path is a plain file.
using Attributes = std::map<std::string, win32::DWORD>;
constexpr win32::DWORD kMissing = win32::INVALID_FILE_ATTRIBUTES;
// A path whose attributes cannot be read (access denied): something stands there.
constexpr win32::DWORD kDenied = win32::INVALID_FILE_ATTRIBUTES - 1;
// Paths that read as missing once the call named has been made (its result aside).
using GoneAfter = std::map<std::string, std::string>;

const std::string kNew = "C:\\dl\\new.exe";
const std::string kCurrent = "C:\\g\\launcher.exe";
const std::string kBackup = "C:\\g\\launcher.exe.backup";
// This run's copy beside the launcher.
std::string copyIn(const std::string& folder) {
    std::ostringstream name;
    name << folder << "~nu" << std::uppercase << std::hex << win32::GetCurrentProcessId();
    return name.str();
}
const std::string kCopy = copyIn("C:\\g\\");

std::string move(const std::string& from, const std::string& to) { return "move " + from + " " + to; }
std::string link(const std::string& name, const std::string& file) { return "link " + name + " " + file; }
std::string copy(const std::string& from, const std::string& to) { return "copy " + from + " " + to; }

// A system whose calls answer from a script, whose files have fixed attributes and whose
// sleeps return at once, recording what the transaction asked for.
class ScriptedSystem {
public:
    explicit ScriptedSystem(Script script = {}, Attributes attributes = {}, GoneAfter goneAfter = {})
        : script_(std::move(script)), attributes_(std::move(attributes)), goneAfter_(std::move(goneAfter)) {}

    TransactionSystem system() {
        TransactionSystem s;
        s.moveFileEx = [this](const char16_t* from, const char16_t* to, win32::DWORD flags) {
            return call(move(narrow(from), narrow(to)), " " + std::to_string(flags));
        };
        s.deleteFile = [this](const char16_t* file) { return call("delete " + narrow(file)); };
        s.createHardLink = [this](const char16_t* name, const char16_t* file) {
            return call(link(narrow(name), narrow(file)));
        };
        s.copyFile = [this](const char16_t* from, const char16_t* to) { return call(copy(narrow(from), narrow(to))); };
        s.flushFile = [this](const char16_t* file) { return call("flush " + narrow(file)); };
        s.checkProgram = [this](const char16_t* file) { return call("check " + narrow(file)); };
        // Every path text names a file of its own.
        s.identifyFile = [](const char16_t* file, FileIdentity& identity) {
            identity.indexLow = static_cast<win32::DWORD>(std::hash<std::string>()(narrow(file)));
            return win32::TRUE;
        };
        s.takePermissions = [this](const char16_t* model, const char16_t* file) {
            calls.push_back("permissions " + narrow(model) + " " + narrow(file));
        };
        s.removeInterruptedCopies = [this](const char16_t* target, const char16_t* keep) {
            return call("remove copies " + narrow(target) + " but " + narrow(keep));
        };
        s.isRunningProgram = [this](const char16_t* file) {
            const std::string what = "running " + narrow(file);
            calls.push_back(what);
            Outcomes& outcomes = script_[what];
            if (outcomes.empty()) return false;
            outcomes.pop_front();
            return true;
        };
        s.getFileAttributes = [this](const char16_t* file) {
            const std::string path = narrow(file);
            const auto gone = goneAfter_.find(path);
            if (gone != goneAfter_.end() && std::find(calls.begin(), calls.end(), gone->second) != calls.end()) {
                lastError_ = win32::ERROR_FILE_NOT_FOUND;
                return kMissing;
            }
            const auto found = attributes_.find(path);
            if (found == attributes_.end()) return win32::FILE_ATTRIBUTE_NORMAL;
            if (found->second == kMissing) lastError_ = win32::ERROR_FILE_NOT_FOUND;
            if (found->second == kDenied) {
                lastError_ = win32::ERROR_ACCESS_DENIED;
                return kMissing;
            }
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
    // A call that throws instead of answering, as an allocation failure would.
    std::string throwsAt;

private:
    static std::string narrow(const char16_t* text) { return std::string(text, text + std::char_traits<char16_t>::length(text)); }
    win32::BOOL call(const std::string& what, const std::string& details = {}) {
        calls.push_back(what + details);
        if (what == throwsAt) throw std::bad_alloc();
        Outcomes& outcomes = script_[what];
        if (outcomes.empty()) return win32::TRUE;
        const Outcome o = outcomes.front();
        outcomes.pop_front();
        lastError_ = o.error;
        return o.result;
    }
    Script script_;
    Attributes attributes_;
    GoneAfter goneAfter_;
    win32::DWORD lastError_ = 0;
};

Outcomes failures(int count, win32::DWORD error) {
    return Outcomes(static_cast<std::size_t>(count), Outcome{win32::FALSE, error});
}
// "running FILE" answers that FILE's program runs, count times.
Outcomes runs(int count = 30) { return Outcomes(static_cast<std::size_t>(count), Outcome{win32::TRUE, 0}); }

// The retry lines before attempts from..to, each with the code of the failed attempt.
Lines retries(int to, std::int32_t code, int from = 2) {
    Lines lines;
    for (int i = from; i <= to; ++i)
        lines.push_back("Error: " + std::to_string(code) + ", going for attempt " + std::to_string(i) + "...");
    return lines;
}
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Lines kBackingUp = {"Info: Backing up previous version of the launcher..."};
const Lines kWaiting = {"Info: Waiting for C:\\dl\\new.exe before moving the previous version aside..."};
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
const Lines kNothingToBackUp = {"Info: Found neither C:\\g\\launcher.exe nor its backup C:\\g\\launcher.exe.backup: "
                                "there is nothing to back up, going on with the install.",
                                "Info: Installing new version of the launcher..."};
const Lines kStillRuns = {"Info: The launcher C:\\g\\launcher.exe still runs and cannot be replaced: moving it aside "
                          "to C:\\g\\launcher.exe.backup and the new version in by two renames."};
// The first backup attempt that finds the launcher running waits for it to end.
const Lines kSeenRunning = retries(2, 5);
Lines noCopy(int code) {
    return {"Info: Could not keep a copy of C:\\g\\launcher.exe beside it, error code " + std::to_string(code) +
            ": moving it aside to C:\\g\\launcher.exe.backup and the new version in by two renames."};
}
const Lines kBackupFailed = {"Error: Could not back up file: C:\\g\\launcher.exe by moving to C:\\g\\launcher.exe.backup."};
Lines leftover(int code) {
    return {"Warning: Couldn't remove previous version backup: C:\\g\\launcher.exe.backup with error code " +
            std::to_string(code) + ". This is probably OK, but we are not happy about it..."};
}
const Lines kLeftoverStays = {"Warning: Could not remove what an interrupted run left beside C:\\g\\launcher.exe, "
                               "error code 32: the next run removes it."};
Lines notReady(int code) {
    return {"Error: Could not make C:\\dl\\new.exe ready beside C:\\g\\launcher.exe with error code " +
            std::to_string(code) + ". The previous version stays in place."};
}
Lines notInstalled(int code) {
    return {"Error: Failed to install update: C:\\dl\\new.exe with error code " + std::to_string(code) +
            ". The previous version stays in place."};
}

// The new version on another volume: the link that tells the volume fails with 17.
Script otherVolume(Script script = {}) {
    script[link(kCopy, kNew)].push_front({win32::FALSE, win32::ERROR_NOT_SAME_DEVICE});
    return script;
}

struct Row {
    const char* name;
    Script script;
    UpdateResult result;
    std::int32_t errorCode;
    Lines log;
    std::size_t pauses;
    Attributes attributes = {};
    bool launcherNameHeld = true;
    GoneAfter goneAfter = {};
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class Transaction : public ::testing::TestWithParam<Row> {};

TEST_P(Transaction, LogsEveryStepAndLeavesTheLastCode) {
    const Row& row = GetParam();
    ScriptedSystem scripted(row.script, row.attributes, row.goneAfter);
    testing::RecordingSink sink;
    std::int32_t errorCode = 0;
    const UpdateResult result =
        performUpdate(u"C:\\dl\\new.exe", u"C:\\g\\launcher.exe", u"C:\\g\\launcher.exe.backup", errorCode, false,
                      UpdateResult::COMPLETE_FAILURE, row.launcherNameHeld, scripted.system());
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(errorCode, row.errorCode);
    EXPECT_EQ(sink.levelsAndTexts(), row.log);
    EXPECT_EQ(scripted.sleeps, std::vector<win32::DWORD>(row.pauses, 1000));
    for (const std::string& line : sink.lines())
        EXPECT_NE(line.find(": NativeUpdaterWin32.cpp("), std::string::npos) << line;
}

const std::string kBackupLink = link(kBackup, kCurrent);
const std::string kBackupCopy = copy(kCurrent, kBackup);
const std::string kDeleteBackup = "delete " + kBackup;
const std::string kRunning = "running " + kCurrent;
const std::string kMoveAside = move(kCurrent, kBackup);
const std::string kInstallMove = move(kNew, kCurrent);
const std::string kRollbackMove = move(kBackup, kCurrent);
// No hard links on the launcher's volume (FAT): the backup is a copy.
const std::pair<const std::string, Outcomes> kNoLinks = {kBackupLink, failures(30, win32::ERROR_INVALID_FUNCTION)};

INSTANTIATE_TEST_SUITE_P(
    Rows, Transaction,
    ::testing::Values(
        Row{"every_step_succeeds_at_once", {}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kBackedUp + kInstalled + kRemoved, 0},
        // The launcher goes between the look at it and its backup.
        Row{"launcher_missing_when_linked", {{kBackupLink, failures(30, 2)}}, UpdateResult::BACKUP_FAILED, 2,
            kBackingUp + retries(30, 2) + kBackupFailed, 29},
        Row{"earlier_backup_held_until_the_fifth_attempt",
            {{kBackupLink, failures(5, win32::ERROR_ALREADY_EXISTS)}, {kDeleteBackup, failures(4, 32)}},
            UpdateResult::COMPLETE_SUCCESS, 0, kBackingUp + retries(5, 32) + kBackedUp + kInstalled + kRemoved, 4},
        Row{"backup_copied_where_the_volume_has_no_links", {kNoLinks}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kBackedUp + kInstalled + kRemoved, 0},
        Row{"backup_copy_held_for_a_while", {kNoLinks, {"flush " + kBackup, failures(2, 32)}},
            UpdateResult::COMPLETE_SUCCESS, 0, kBackingUp + retries(3, 32) + kBackedUp + kInstalled + kRemoved, 2},
        // Neither a link nor a copy fits: the launcher is moved aside; a rename that happened
        // although it reported a failure has moved it.
        Row{"no_room_for_a_copy", {kNoLinks, {kBackupCopy, failures(1, 112)}}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + noCopy(112) + kBackedUp + kInstalled + kRemoved, 0},
        Row{"moved_aside_but_reported_failure", {{kRunning, runs()}, {kMoveAside, failures(1, 1117)}},
            UpdateResult::COMPLETE_SUCCESS, 0, kBackingUp + kSeenRunning + kStillRuns + kBackedUp + kInstalled + kRemoved,
            1, {}, false, {{kCurrent, kMoveAside + " 1"}}},
        // A launcher that another updater has just restarted has ended by the next attempt.
        Row{"launcher_running_for_a_moment", {{kRunning, runs(1)}}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kSeenRunning + kBackedUp + kInstalled + kRemoved, 1},
        // Moved by another updater meanwhile: this run has no backup of its own.
        Row{"moved_aside_by_another", {{kRunning, runs()}, {kMoveAside, failures(30, 2)}},
            UpdateResult::BACKUP_FAILED, 2, kBackingUp + kSeenRunning + kStillRuns + retries(30, 2, 3) + kBackupFailed, 29,
            {{kCurrent, kMissing}}, false},
        // A failed replacing move leaves the old version in place: the rollback confirms it.
        Row{"install_fails_rollback_confirms", {{kInstallMove, failures(30, 5)}}, UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kBackedUp + retries(30, 5) + kInstallFailed + kRestored, 29},
        Row{"install_fails_and_the_backup_link_stays",
            {{kInstallMove, failures(30, 5)}, {kDeleteBackup, failures(1, 32)}}, UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kBackedUp + retries(30, 5) + kInstallFailed + kRestored + leftover(32), 29},
        // The launcher went meanwhile: its backup goes back.
        Row{"install_fails_and_the_launcher_went", {{kInstallMove, failures(30, 5)}, {kRollbackMove, failures(3, 32)}},
            UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kBackedUp + retries(30, 5) + kInstallFailed + retries(4, 32) + kRestored, 32, {}, true,
            {{kCurrent, kInstallMove + " 9"}}},
        Row{"install_fails_with_the_launcher_moved_aside",
            {{kRunning, runs()}, {kInstallMove, failures(30, 5)}, {kRollbackMove, failures(7, 32)}},
            UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kSeenRunning + kStillRuns + kBackedUp + retries(30, 5) + kInstallFailed + retries(8, 32) + kRestored,
            37},
        Row{"install_and_rollback_fail", {{kRunning, runs()}, {kInstallMove, failures(30, 5)}, {kRollbackMove, failures(120, 32)}},
            UpdateResult::COMPLETE_FAILURE, 32,
            kBackingUp + kSeenRunning + kStillRuns + kBackedUp + retries(30, 5) + kInstallFailed + retries(120, 32) +
                kNotRestored,
            149},
        // The backup is gone and a complete launcher stands: another updater has put its version
        // in place. A broken one is no launcher.
        Row{"rollback_finds_a_launcher_put_in_place_by_another",
            {{kRunning, runs()}, {kInstallMove, failures(30, 5)}, {kRollbackMove, failures(1, 2)}},
            UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kSeenRunning + kStillRuns + kBackedUp + retries(30, 5) + kInstallFailed +
                Lines{"Info: Found no C:\\g\\launcher.exe.backup but a launcher at C:\\g\\launcher.exe: another "
                      "updater has put it in place."},
            30},
        Row{"rollback_finds_no_backup_and_a_broken_launcher",
            {{kRunning, runs()}, {kInstallMove, failures(30, 5)}, {kRollbackMove, failures(120, 2)},
             {"check " + kCurrent, failures(120, 193)}},
            UpdateResult::COMPLETE_FAILURE, 2,
            kBackingUp + kSeenRunning + kStillRuns + kBackedUp + retries(30, 5) + kInstallFailed + retries(120, 2) +
                kNotRestored,
            149},
        Row{"backup_cannot_be_deleted", {{kDeleteBackup, failures(30, 5)}}, UpdateResult::LEFTOVER_BACKUP, 5,
            kBackingUp + kBackedUp + kInstalled + retries(30, 5) + leftover(5), 29},
        Row{"delete_fails_once_then_works", {{kDeleteBackup, failures(1, 32)}}, UpdateResult::COMPLETE_SUCCESS, 32,
            kBackingUp + kBackedUp + kInstalled + retries(2, 32) + kRemoved, 1},
        Row{"negative_code_prints_signed", {{kDeleteBackup, failures(30, 0x80070005)}}, UpdateResult::LEFTOVER_BACKUP,
            static_cast<std::int32_t>(0x80070005),
            kBackingUp + kBackedUp + kInstalled + retries(30, -2147024891) + leftover(-2147024891), 29},
        // A copy of the launcher that a program holds is waited for, not taken for one that
        // cannot be made.
        Row{"backup_copy_held_for_a_while_as_it_is_made", {kNoLinks, {kBackupCopy, failures(2, 32)}},
            UpdateResult::COMPLETE_SUCCESS, 0, kBackingUp + retries(3, 32) + kBackedUp + kInstalled + kRemoved, 2},
        Row{"install_fails_once_then_works", {{kInstallMove, failures(1, 32)}}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kBackedUp + retries(2, 32) + kInstalled + kRemoved, 1},
        // A copy an ended run left and a scanner holds stays for the next run: no retries.
        Row{"leftover_copy_held", {{"remove copies " + kCurrent + " but " + kNew, failures(1, 32)}},
            UpdateResult::COMPLETE_SUCCESS, 0, kBackingUp + kLeftoverStays + kBackedUp + kInstalled + kRemoved, 0},
        Row{"backup_already_deleted_by_another_updater", {{kDeleteBackup, failures(1, 2)}},
            UpdateResult::COMPLETE_SUCCESS, 0, kBackingUp + kBackedUp + kInstalled + kRemoved, 0},
        // What the new version lacks keeps the old version in place: nothing is moved.
        Row{"new_version_is_a_folder", {}, UpdateResult::ROLLED_BACK, 0, kBackingUp + notInstalled(336), 0,
            {{kNew, win32::FILE_ATTRIBUTE_DIRECTORY}}},
        Row{"new_version_is_no_complete_program", {{"check " + kNew, failures(1, win32::ERROR_BAD_EXE_FORMAT)}},
            UpdateResult::ROLLED_BACK, 0, kBackingUp + notInstalled(193), 0},
        Row{"new_version_missing", {}, UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kWaiting + retries(30, 2) + notInstalled(2), 29, {{kNew, kMissing}}},
        Row{"new_version_held_for_a_while", {{"flush " + kNew, failures(3, 32)}}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kWaiting + retries(4, 32) + kBackedUp + kInstalled + kRemoved, 3},
        // The held new version and the install's moves share the install's attempts: the move
        // that follows the attempt that made it ready is that attempt's, and none comes after
        // the 30th.
        Row{"new_version_held_then_its_move_fails", {{"flush " + kNew, failures(3, 32)}, {kInstallMove, failures(30, 5)}},
            UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kWaiting + retries(4, 32) + kBackedUp + retries(30, 5, 5) + kInstallFailed + kRestored, 29},
        Row{"new_version_ready_at_the_last_attempt_then_its_move_fails",
            {{"flush " + kNew, failures(29, 32)}, {kInstallMove, failures(30, 5)}}, UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kWaiting + retries(30, 32) + kBackedUp + kInstallFailed + kRestored, 29},
        Row{"new_version_ready_at_the_last_attempt_beside_a_running_launcher",
            {{"flush " + kNew, failures(29, 32)}, {kRunning, runs()}, {kInstallMove, failures(30, 5)}},
            UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kWaiting + retries(30, 32) + kSeenRunning + kStillRuns + kBackedUp + kInstallFailed + kRestored,
            30},
        // An earlier run stopped after moving the launcher aside: the install goes on from there.
        Row{"only_the_backup_is_there", {}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kResumed + kInstalled + kRemoved, 0, {{kCurrent, kMissing}}},
        Row{"only_the_backup_is_there_and_new_version_missing", {}, UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kResumed + retries(30, 2) + kInstallFailed + kRestored, 29, {{kCurrent, kMissing}, {kNew, kMissing}}},
        // Without the launcher's name the backup may be another updater's, still at work.
        Row{"only_the_backup_is_there_without_the_launchers_name", {{kBackupLink, failures(30, 2)}},
            UpdateResult::BACKUP_FAILED, 2, kBackingUp + retries(30, 2) + kBackupFailed, 29, {{kCurrent, kMissing}},
            false},
        // A launcher that cannot be looked at is there all the same: no resuming, no install
        // without a backup.
        Row{"launcher_that_cannot_be_looked_at_beside_a_backup", {}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kBackedUp + kInstalled + kRemoved, 0, {{kCurrent, kDenied}}},
        Row{"launcher_that_cannot_be_looked_at_alone", {}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kBackedUp + kInstalled + kRemoved, 0, {{kCurrent, kDenied}, {kBackup, kMissing}}},
        Row{"a_folder_at_the_backup_path_is_no_backup", {{kBackupLink, failures(30, 2)}}, UpdateResult::BACKUP_FAILED,
            2, kBackingUp + retries(30, 2) + kBackupFailed, 29,
            {{kCurrent, kMissing}, {kBackup, win32::FILE_ATTRIBUTE_DIRECTORY}}},
        // A launcher simply missing gets the new version, with or without the launcher's name.
        Row{"neither_launcher_nor_backup", {}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kNothingToBackUp + kInstalled + kRemoved, 0, {{kCurrent, kMissing}, {kBackup, kMissing}}},
        Row{"neither_launcher_nor_backup_without_the_launchers_name", {}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kNothingToBackUp + kInstalled + kRemoved, 0, {{kCurrent, kMissing}, {kBackup, kMissing}},
            false},
        // With nothing to restore, the rollback looks once for a launcher another updater put there.
        Row{"neither_launcher_nor_backup_and_the_install_fails",
            {{kInstallMove, failures(30, 5)}, {kRollbackMove, failures(120, 2)}},
            UpdateResult::COMPLETE_FAILURE, 2,
            kBackingUp + kNothingToBackUp + retries(30, 5) + kInstallFailed + kNotRestored, 29,
            {{kCurrent, kMissing}, {kBackup, kMissing}}},
        Row{"new_version_on_another_volume", otherVolume(), UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kBackedUp + kInstalled + kRemoved, 0},
        // What the launcher's folder refuses before anything moved is told with its code.
        Row{"copy_from_another_volume_fails_on_a_full_disk", otherVolume({{copy(kNew, kCopy), failures(30, 112)}}),
            UpdateResult::BACKUP_FAILED, 112, kBackingUp + kWaiting + retries(30, 112) + notReady(112), 29},
        Row{"copy_from_another_volume_refused_by_the_folder_then_made",
            otherVolume({{copy(kNew, kCopy), failures(2, 5)}}), UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kWaiting + retries(3, 5) + kBackedUp + kInstalled + kRemoved, 2},
        Row{"copy_made_but_its_flush_fails", otherVolume({{"flush " + kCopy, failures(30, 5)}}),
            UpdateResult::BACKUP_FAILED, 5, kBackingUp + kWaiting + retries(30, 5) + notReady(5), 29},
        // The new version held by another program while the copy reads it stays the new version's.
        Row{"copy_from_another_volume_held_throughout", otherVolume({{copy(kNew, kCopy), failures(30, 32)}}),
            UpdateResult::ROLLED_BACK, 0, kBackingUp + kWaiting + retries(30, 32) + notInstalled(32), 29}),
    [](const ::testing::TestParamInfo<Row>& param) { return std::string(param.param.name); });

// A real run on the short names N and C, with the launcher's name held, its lines recorded and
// dropped.
UpdateResult updateShortNames(ScriptedSystem& scripted, const char16_t* backup = u"C.backup",
                              UpdateResult expected = UpdateResult::COMPLETE_SUCCESS) {
    testing::RecordingSink sink;
    std::int32_t errorCode = 0;
    return performUpdate(u"N", u"C", backup, errorCode, false, expected, true, scripted.system());
}

// The calls of a run on the short names N, C and C.backup, the copy's name without the process
// id.
Lines shortCalls(const ScriptedSystem& scripted) {
    Lines calls;
    const std::string copyName = copyIn("");
    for (std::string call : scripted.calls) {
        for (std::size_t at; (at = call.find(copyName)) != std::string::npos;) call.replace(at, copyName.size(), "~nu");
        calls.push_back(call);
    }
    return calls;
}

// Everything that can be done while the old version stands comes first: the new version made
// ready, then the old one given a second name; then one move replaces it.
TEST(Transaction, CallsEachStepWithItsPathsAndFlags) {
    const std::string copyName = copyIn("");
    const Lines prepared = {"remove copies C but N", "check N", "link ~nu N", "delete ~nu", "permissions C N",
                            "flush N"};
    const Lines cleanedUp = {"delete C.backup"};
    struct Case {
        const char* name;
        Script script;
        Lines calls;
    };
    const Case cases[] = {
        {"one volume", {}, prepared + Lines{"running C", "link C.backup C", "move N C 9"} + cleanedUp},
        {"another volume",
         {{link(copyName, "N"), failures(1, win32::ERROR_NOT_SAME_DEVICE)}},
         Lines{"remove copies C but N", "check N", "link ~nu N", "copy N ~nu", "permissions C ~nu", "flush ~nu",
               "running C", "link C.backup C", "move ~nu C 9", "delete N"} +
             cleanedUp},
        // Only another volume refuses the link with 17: one without links (FAT, exFAT) answers
        // otherwise, and there the new version is renamed as it is.
        {"a volume without links",
         {{link(copyName, "N"), failures(1, win32::ERROR_INVALID_FUNCTION)}},
         Lines{"remove copies C but N", "check N", "link ~nu N", "permissions C N", "flush N", "running C",
               "link C.backup C", "move N C 9"} +
             cleanedUp},
        // A held new version is waited for, never taken for one on another volume.
        {"a link refused while the new version is held",
         {{link(copyName, "N"), failures(1, win32::ERROR_SHARING_VIOLATION)}},
         Lines{"remove copies C but N", "check N", "link ~nu N", "link ~nu N", "delete ~nu", "permissions C N",
               "flush N", "running C", "link C.backup C", "move N C 9"} +
             cleanedUp},
        // A held copy is flushed again, not copied again.
        {"a copy held for a moment",
         {{link(copyName, "N"), failures(1, win32::ERROR_NOT_SAME_DEVICE)}, {"flush " + copyName, failures(1, 32)}},
         Lines{"remove copies C but N", "check N", "link ~nu N", "copy N ~nu", "permissions C ~nu", "flush ~nu",
               "permissions C ~nu", "flush ~nu", "running C", "link C.backup C", "move ~nu C 9", "delete N"} +
             cleanedUp},
        // A copy under this run's own name is never written through a link to the new version.
        {"a leftover under this run's name",
         {{link(copyName, "N"), failures(1, win32::ERROR_ALREADY_EXISTS)}},
         Lines{"remove copies C but N", "check N", "link ~nu N", "delete ~nu", "link ~nu N", "delete ~nu",
               "permissions C N", "flush N", "running C", "link C.backup C", "move N C 9"} +
             cleanedUp},
        // The leftovers go first and once, whatever ends the run.
        {"a broken new version",
         {{"check N", failures(1, win32::ERROR_BAD_EXE_FORMAT)}, {"remove copies C but N", failures(1, 32)}},
         {"remove copies C but N", "check N"}},
        {"a copy that fails is removed",
         {{link(copyName, "N"), failures(1, win32::ERROR_NOT_SAME_DEVICE)}, {copy("N", copyName), failures(30, 112)}},
         {}},
        {"an earlier backup is replaced",
         {{link("C.backup", "C"), failures(1, win32::ERROR_ALREADY_EXISTS)}},
         prepared + Lines{"running C", "link C.backup C", "delete C.backup", "link C.backup C", "move N C 9"} + cleanedUp},
        {"a volume without links",
         {{link("C.backup", "C"), failures(1, win32::ERROR_INVALID_FUNCTION)}},
         prepared + Lines{"running C", "link C.backup C", "copy C C.backup", "flush C.backup", "move N C 9"} + cleanedUp},
        // The old version is renamed aside, replacing an earlier backup, and the new one renamed
        // into place: the second rename writes both through.
        {"a launcher that still runs",
         {{"running C", runs()}},
         prepared + Lines{"running C", "running C", "move C C.backup 1", "move N C 9"} + cleanedUp},
        {"not even a copy fits",
         {{link("C.backup", "C"), failures(1, win32::ERROR_INVALID_FUNCTION)}, {copy("C", "C.backup"), failures(1, 112)}},
         prepared + Lines{"running C", "link C.backup C", "copy C C.backup", "move C C.backup 1", "move N C 9"} +
             cleanedUp},
    };
    for (const Case& c : cases) {
        ScriptedSystem scripted(c.script);
        updateShortNames(scripted);
        const Lines calls = shortCalls(scripted);
        if (c.calls.empty()) {
            EXPECT_EQ(calls.back(), "delete ~nu") << c.name;
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "copy N ~nu"), 30) << c.name;
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "delete ~nu"), 30) << c.name;
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "link ~nu N"), 1) << c.name;
        } else {
            EXPECT_EQ(calls, c.calls) << c.name;
        }
    }
}

// A new version that is the installed launcher or lies at the backup's name is refused at once,
// before anything moves: the launcher is never moved aside for it, the download never
// overwritten.
TEST(Transaction, RefusesTheInstalledLauncherAsItsOwnNewVersion) {
    for (const char16_t* newFile : {u"C", u"C.backup"}) {
        ScriptedSystem scripted;
        testing::RecordingSink sink;
        std::int32_t errorCode = 0;
        std::int32_t failedStepError = 0;
        EXPECT_EQ(performUpdate(newFile, u"C", u"C.backup", errorCode, false, UpdateResult::COMPLETE_SUCCESS, true,
                                scripted.system(), &failedStepError),
                  UpdateResult::ROLLED_BACK);
        const std::string n(newFile, newFile + std::char_traits<char16_t>::length(newFile));
        EXPECT_EQ(errorCode, 0);
        EXPECT_EQ(failedStepError, static_cast<std::int32_t>(win32::ERROR_INVALID_PARAMETER));
        EXPECT_EQ(scripted.calls, Lines{"remove copies C but " + n});
        EXPECT_TRUE(scripted.sleeps.empty());
        EXPECT_EQ(sink.levelsAndTexts(),
                  kBackingUp + Lines{"Error: Refused to install " + n + ": it is the installed launcher C or its backup "
                                     "C.backup. The previous version stays in place."});
    }
}

// After a failed install, an old version left in place is confirmed and its second name
// removed; one moved aside is moved back, writing through.
TEST(Transaction, RollbackConfirmsOrMovesBack) {
    struct Case {
        const char* name;
        Script script;
        Lines afterTheInstall;
    };
    const Case cases[] = {
        {"in place", {{"move N C", failures(30, 5)}}, {"delete C.backup"}},
        {"moved aside", {{"move N C", failures(30, 5)}, {"running C", runs()}}, {"move C.backup C 9"}},
    };
    for (const Case& c : cases) {
        ScriptedSystem scripted(c.script);
        EXPECT_EQ(updateShortNames(scripted), UpdateResult::ROLLED_BACK) << c.name;
        const Lines calls = shortCalls(scripted);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "move N C 9"), 30) << c.name;
        const auto lastInstall = std::find(calls.rbegin(), calls.rend(), "move N C 9").base();
        EXPECT_EQ(Lines(lastInstall, calls.end()), c.afterTheInstall) << c.name;
    }
}

// The backup and the new version keep the read-only attribute of the launcher and of the
// download; the updater clears it, and nothing else, before it links, replaces or deletes them
// and before it flushes the new version.
TEST(Transaction, ClearsReadOnlyAttributesItMustWriteThrough) {
    constexpr win32::DWORD kArchive = 0x20;
    struct Case {
        win32::DWORD attributes;
        std::string cleared;
    };
    for (const Case& c : {Case{win32::FILE_ATTRIBUTE_READONLY | kArchive, "32"},
                          Case{win32::FILE_ATTRIBUTE_READONLY, "128"}}) {
        ScriptedSystem scripted({}, {{"C", c.attributes}, {"C.backup", c.attributes}, {"N", c.attributes}});
        EXPECT_EQ(updateShortNames(scripted, u"C.backup", UpdateResult::COMPLETE_FAILURE),
                  UpdateResult::COMPLETE_SUCCESS);
        const Lines calls = shortCalls(scripted);
        const auto from = std::find(calls.begin(), calls.end(), "attributes N " + c.cleared);
        EXPECT_EQ(Lines(from, calls.end()),
                  (Lines{"attributes N " + c.cleared, "permissions C N", "flush N", "attributes C " + c.cleared,
                         "attributes C.backup " + c.cleared, "running C", "link C.backup C", "move N C 9",
                         "attributes C.backup " + c.cleared, "delete C.backup"}));
    }
}

// A run that stops by an exception while the old version stands only at the backup path puts
// it back before the catch-all tells the user to restart the game; once the new version stands,
// or while the old one does, nothing is moved back.
TEST(Transaction, AnExceptionPutsBackOnlyAnOldVersionMovedAside) {
    const Lines movedBack = {"move N C 9", "move B C 9", "move B C 9", "move B C 9"};
    struct Case {
        const char* name;
        Script script;
        Attributes attributes;
        std::string throwsAt;
        Lines lastCalls;
        std::size_t pauses;
    };
    const Case cases[] = {
        {"resumed, in the install", {{"move B C", failures(2, 32)}}, {{"C", kMissing}}, "move N C", movedBack, 2},
        {"moved aside, in the install", {{"running C", runs()}, {"move B C", failures(2, 32)}}, {}, "move N C",
         movedBack, 3},
        {"in place, in the install", {}, {}, "move N C", {"link B C", "move N C 9"}, 0},
        {"before the backup", {}, {}, "flush N", {"flush N"}, 0},
        {"resumed, in the cleanup", {}, {{"C", kMissing}}, "delete B", {"move N C 9", "delete B"}, 0},
        {"moved aside and installed at a retry, in the cleanup",
         {{"running C", runs()}, {"move N C", failures(1, 32)}},
         {},
         "delete B",
         {"move N C 9", "move N C 9", "delete B"},
         2},
    };
    for (const Case& c : cases) {
        ScriptedSystem scripted(c.script, c.attributes);
        scripted.throwsAt = c.throwsAt;
        EXPECT_THROW(updateShortNames(scripted, u"B"), std::bad_alloc) << c.name;
        ASSERT_GE(scripted.calls.size(), c.lastCalls.size()) << c.name;
        EXPECT_EQ(Lines(scripted.calls.end() - static_cast<std::ptrdiff_t>(c.lastCalls.size()), scripted.calls.end()),
                  c.lastCalls)
            << c.name;
        EXPECT_EQ(scripted.sleeps.size(), c.pauses) << c.name;
    }
}

// A simulated run writes what a real run with that outcome writes, makes no call, never
// pauses and never looks at the files; its retry lines carry whatever the thread's last
// error is.
TEST(Transaction, SimulationMatchesTheRealRunOfEachOutcome) {
    struct Case {
        UpdateResult expected;
        Script realScript;
        GoneAfter realGoneAfter = {};
    };
    const Case cases[] = {
        {UpdateResult::COMPLETE_SUCCESS, {}},
        {UpdateResult::LEFTOVER_BACKUP, {{"delete B", failures(30, 7)}}},
        // An earlier backup stands in the way and cannot be deleted.
        {UpdateResult::BACKUP_FAILED,
         {{"link B C", failures(30, win32::ERROR_ALREADY_EXISTS)}, {"delete B", failures(30, 7)}}},
        {UpdateResult::ROLLED_BACK, {{"move N C", failures(30, 7)}}},
        // The launcher goes during the install, and its backup cannot be put back.
        {UpdateResult::COMPLETE_FAILURE, {{"move N C", failures(30, 7)}, {"move B C", failures(120, 7)}},
         {{"C", "move N C 9"}}},
    };
    for (const Case& c : cases) {
        ScriptedSystem real(c.realScript, {}, c.realGoneAfter);
        testing::RecordingSink realLog;
        std::int32_t realCode = 0;
        performUpdate(u"N", u"C", u"B", realCode, false, c.expected, true, real.system());

        ScriptedSystem simulated;
        TransactionSystem system = simulated.system();
        system.getLastError = [] { return win32::DWORD{7}; };
        system.getFileAttributes = [](const char16_t*) -> win32::DWORD {
            ADD_FAILURE() << "a simulated run looked at a file";
            return kMissing;
        };
        testing::RecordingSink simulatedLog;
        std::int32_t simulatedCode = 0;
        EXPECT_EQ(performUpdate(u"N", u"C", u"B", simulatedCode, true, c.expected, true, system), c.expected);
        EXPECT_EQ(simulatedLog.levelsAndTexts(), realLog.levelsAndTexts()) << static_cast<int>(c.expected);
        EXPECT_EQ(simulatedCode, realCode);
        EXPECT_TRUE(simulated.calls.empty());
        EXPECT_TRUE(simulated.sleeps.empty());
    }
}

TEST(Transaction, ExpectedResultDoesNotSteerARealRun) {
    for (int expected = 0; expected <= 4; ++expected) {
        ScriptedSystem scripted({{"move N C", failures(30, 5)}});
        EXPECT_EQ(updateShortNames(scripted, u"B", static_cast<UpdateResult>(expected)), UpdateResult::ROLLED_BACK);
    }
}

// What the backup asks before it gives the launcher a second name. A file that another handle
// holds whole for a moment (another updater's rename onto it) refuses a writer too, but is no
// running program; this test's own program is one.
class RunningProgram : public testing::TempFolder {};

TEST_F(RunningProgram, IsToldFromAFileHeldWhole) {
    testing::write_file(std_path("launcher.exe"), "a launcher");
    const std::u16string file = windows_path(u"launcher.exe");
    EXPECT_FALSE(isRunningProgram(file.c_str()));
    {
        const win32::FileHandle whole(win32::CreateFileW(file.c_str(), win32::GENERIC_READ | win32::DELETE, 0, nullptr,
                                                         win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(whole.valid());
        EXPECT_FALSE(isRunningProgram(file.c_str()));
    }
    std::u16string self(1024, u'\0');
    self.resize(win32::GetModuleFileNameW(nullptr, self.data(), static_cast<win32::DWORD>(self.size())));
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(isRunningProgram(self.c_str()));
}

}  // namespace
}  // namespace veltrane::updater
