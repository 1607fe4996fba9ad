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
#include "win32/process.h"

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
// out succeeds.
using Script = std::map<std::string, Outcomes>;
// What GetFileAttributesW finds for the paths named; every other path is a plain file.
using Attributes = std::map<std::string, win32::DWORD>;
constexpr win32::DWORD kMissing = win32::INVALID_FILE_ATTRIBUTES;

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
    explicit ScriptedSystem(Script script = {}, Attributes attributes = {})
        : script_(std::move(script)), attributes_(std::move(attributes)) {}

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
    win32::DWORD lastError_ = 0;
};

Outcomes failures(int count, win32::DWORD error) {
    return Outcomes(static_cast<std::size_t>(count), Outcome{win32::FALSE, error});
}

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
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class Transaction : public ::testing::TestWithParam<Row> {};

TEST_P(Transaction, LogsEveryStepAndLeavesTheLastCode) {
    const Row& row = GetParam();
    ScriptedSystem scripted(row.script, row.attributes);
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

const std::string kBackupMove = move(kCurrent, kBackup);
const std::string kInstallMove = move(kNew, kCurrent);
const std::string kRollbackMove = move(kBackup, kCurrent);

INSTANTIATE_TEST_SUITE_P(
    Rows, Transaction,
    ::testing::Values(
        Row{"every_step_succeeds_at_once", {}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kBackedUp + kInstalled + kRemoved, 0},
        Row{"current_file_missing", {{kBackupMove, failures(30, 2)}}, UpdateResult::BACKUP_FAILED, 2,
            kBackingUp + retries(30, 2) + kBackupFailed, 29},
        Row{"backup_succeeds_at_fifth_attempt", {{kBackupMove, failures(4, 32)}}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + retries(5, 32) + kBackedUp + kInstalled + kRemoved, 4},
        // A backup whose rename happened although it reported a failure is made.
        Row{"backup_made_but_reported_failure", {{kBackupMove, failures(1, 1117)}}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kBackedUp + kInstalled + kRemoved, 0, {{kCurrent, kMissing}}, false},
        Row{"install_fails_rollback_succeeds", {{kInstallMove, failures(30, 5)}}, UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kBackedUp + retries(30, 5) + kInstallFailed + kRestored, 29},
        Row{"install_and_rollback_fail", {{kInstallMove, failures(30, 5)}, {kRollbackMove, failures(120, 32)}},
            UpdateResult::COMPLETE_FAILURE, 32,
            kBackingUp + kBackedUp + retries(30, 5) + kInstallFailed + retries(120, 32) + kNotRestored, 148},
        Row{"rollback_succeeds_late", {{kInstallMove, failures(30, 5)}, {kRollbackMove, failures(7, 32)}},
            UpdateResult::ROLLED_BACK, 0, kBackingUp + kBackedUp + retries(30, 5) + kInstallFailed + retries(8, 32) + kRestored,
            36},
        // The backup is gone and a complete launcher stands: another updater has put its version
        // in place. A broken one is no launcher.
        Row{"rollback_finds_a_launcher_put_in_place_by_another",
            {{kInstallMove, failures(30, 5)}, {kRollbackMove, failures(1, 2)}}, UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kBackedUp + retries(30, 5) + kInstallFailed +
                Lines{"Info: Found no C:\\g\\launcher.exe.backup but a launcher at C:\\g\\launcher.exe: another "
                      "updater has put it in place."},
            29},
        Row{"rollback_finds_no_backup_and_a_broken_launcher",
            {{kInstallMove, failures(30, 5)}, {kRollbackMove, failures(120, 2)}, {"check " + kCurrent, failures(120, 193)}},
            UpdateResult::COMPLETE_FAILURE, 2,
            kBackingUp + kBackedUp + retries(30, 5) + kInstallFailed + retries(120, 2) + kNotRestored, 148},
        Row{"backup_cannot_be_deleted", {{"delete " + kBackup, failures(30, 5)}}, UpdateResult::LEFTOVER_BACKUP, 5,
            kBackingUp + kBackedUp + kInstalled + retries(30, 5) + leftover(5), 29},
        Row{"delete_fails_once_then_works", {{"delete " + kBackup, failures(1, 32)}}, UpdateResult::COMPLETE_SUCCESS, 32,
            kBackingUp + kBackedUp + kInstalled + retries(2, 32) + kRemoved, 1},
        Row{"negative_code_prints_signed", {{kBackupMove, failures(30, 0x80070005)}}, UpdateResult::BACKUP_FAILED,
            static_cast<std::int32_t>(0x80070005), kBackingUp + retries(30, -2147024891) + kBackupFailed, 29},
        Row{"install_fails_once_then_works", {{kInstallMove, failures(1, 32)}}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kBackedUp + retries(2, 32) + kInstalled + kRemoved, 1},
        // A copy an ended run left and a scanner holds stays for the next run: no retries.
        Row{"leftover_copy_held", {{"remove copies " + kCurrent + " but " + kNew, failures(1, 32)}},
            UpdateResult::COMPLETE_SUCCESS, 0, kBackingUp + kLeftoverStays + kBackedUp + kInstalled + kRemoved, 0},
        Row{"backup_already_deleted_by_another_updater", {{"delete " + kBackup, failures(1, 2)}},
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
        // The held new version and the install's renames share the install's attempts.
        Row{"new_version_held_then_its_rename_fails", {{"flush " + kNew, failures(3, 32)}, {kInstallMove, failures(30, 5)}},
            UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kWaiting + retries(4, 32) + kBackedUp + retries(30, 5, 5) + kInstallFailed + kRestored, 29},
        // An earlier run stopped after its backup: the install goes on from there.
        Row{"only_the_backup_is_there", {}, UpdateResult::COMPLETE_SUCCESS, 0,
            kBackingUp + kResumed + kInstalled + kRemoved, 0, {{kCurrent, kMissing}}},
        Row{"only_the_backup_is_there_and_new_version_missing", {}, UpdateResult::ROLLED_BACK, 0,
            kBackingUp + kResumed + retries(30, 2) + kInstallFailed + kRestored, 29, {{kCurrent, kMissing}, {kNew, kMissing}}},
        // Without the launcher's name the backup may be another updater's, still at work.
        Row{"only_the_backup_is_there_without_the_launchers_name", {{kBackupMove, failures(30, 2)}},
            UpdateResult::BACKUP_FAILED, 2, kBackingUp + retries(30, 2) + kBackupFailed, 29, {{kCurrent, kMissing}},
            false},
        Row{"a_folder_at_the_backup_path_is_no_backup", {{kBackupMove, failures(30, 2)}}, UpdateResult::BACKUP_FAILED,
            2, kBackingUp + retries(30, 2) + kBackupFailed, 29,
            {{kCurrent, kMissing}, {kBackup, win32::FILE_ATTRIBUTE_DIRECTORY}}},
        Row{"neither_launcher_nor_backup", {{kBackupMove, failures(30, 2)}}, UpdateResult::BACKUP_FAILED, 2,
            kBackingUp + retries(30, 2) + kBackupFailed, 29, {{kCurrent, kMissing}, {kBackup, kMissing}}},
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

// Everything that can be done while the old version stands comes first; then the two renames
// follow each other.
TEST(Transaction, CallsEachStepWithItsPathsAndFlags) {
    const std::string copyName = copyIn("");
    struct Case {
        const char* name;
        Script script;
        Lines calls;
    };
    const Case cases[] = {
        {"one volume",
         {},
         {"remove copies C but N", "check N", "link ~nu N", "delete ~nu", "permissions C N", "flush N",
          "move C C.backup 1", "move N C 9", "delete C.backup"}},
        {"another volume",
         {{link(copyName, "N"), failures(1, win32::ERROR_NOT_SAME_DEVICE)}},
         {"remove copies C but N", "check N", "link ~nu N", "copy N ~nu", "permissions C ~nu", "flush ~nu",
          "move C C.backup 1", "move ~nu C 9", "delete N", "delete C.backup"}},
        // Only another volume refuses the link with 17: one without links (FAT, exFAT) answers
        // otherwise, and there the new version is renamed as it is.
        {"a volume without links",
         {{link(copyName, "N"), failures(1, win32::ERROR_INVALID_FUNCTION)}},
         {"remove copies C but N", "check N", "link ~nu N", "permissions C N", "flush N", "move C C.backup 1",
          "move N C 9", "delete C.backup"}},
        // A held new version is waited for, never taken for one on another volume.
        {"a link refused while the new version is held",
         {{link(copyName, "N"), failures(1, win32::ERROR_SHARING_VIOLATION)}},
         {"remove copies C but N", "check N", "link ~nu N", "link ~nu N", "delete ~nu", "permissions C N", "flush N",
          "move C C.backup 1", "move N C 9", "delete C.backup"}},
        // A held copy is flushed again, not copied again.
        {"a copy held for a moment",
         {{link(copyName, "N"), failures(1, win32::ERROR_NOT_SAME_DEVICE)}, {"flush " + copyName, failures(1, 32)}},
         {"remove copies C but N", "check N", "link ~nu N", "copy N ~nu", "permissions C ~nu", "flush ~nu",
          "permissions C ~nu", "flush ~nu", "move C C.backup 1", "move ~nu C 9", "delete N", "delete C.backup"}},
        // A copy under this run's own name is never written through a link to the new version.
        {"a leftover under this run's name",
         {{link(copyName, "N"), failures(1, win32::ERROR_ALREADY_EXISTS)}},
         {"remove copies C but N", "check N", "link ~nu N", "delete ~nu", "link ~nu N", "delete ~nu",
          "permissions C N", "flush N", "move C C.backup 1", "move N C 9", "delete C.backup"}},
        // The leftovers go first and once, whatever ends the run.
        {"a broken new version",
         {{"check N", failures(1, win32::ERROR_BAD_EXE_FORMAT)}, {"remove copies C but N", failures(1, 32)}},
         {"remove copies C but N", "check N"}},
        {"a copy that fails is removed",
         {{link(copyName, "N"), failures(1, win32::ERROR_NOT_SAME_DEVICE)}, {copy("N", copyName), failures(30, 112)}},
         {}},
    };
    for (const Case& c : cases) {
        ScriptedSystem scripted(c.script);
        testing::RecordingSink sink;
        std::int32_t errorCode = 0;
        performUpdate(u"N", u"C", u"C.backup", errorCode, false, UpdateResult::COMPLETE_SUCCESS, true,
                      scripted.system());
        // Short names: the copy's name without the process id.
        Lines calls;
        for (std::string call : scripted.calls) {
            for (std::size_t at; (at = call.find(copyName)) != std::string::npos;) call.replace(at, copyName.size(), "~nu");
            calls.push_back(call);
        }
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

// The backup keeps the installed file's read-only attribute; the updater clears it, and
// nothing else, before it replaces or deletes the backup. A read-only new version loses the
// attribute before it is flushed.
TEST(Transaction, ClearsReadOnlyAttributesItMustWriteThrough) {
    constexpr win32::DWORD kArchive = 0x20;
    struct Case {
        win32::DWORD attributes;
        std::string cleared;
    };
    for (const Case& c : {Case{win32::FILE_ATTRIBUTE_READONLY | kArchive, "32"},
                          Case{win32::FILE_ATTRIBUTE_READONLY, "128"}}) {
        ScriptedSystem scripted({}, {{"C.backup", c.attributes}, {"N", c.attributes}});
        testing::RecordingSink sink;
        std::int32_t errorCode = 0;
        EXPECT_EQ(performUpdate(u"N", u"C", u"C.backup", errorCode, false, UpdateResult::COMPLETE_FAILURE, true,
                                scripted.system()),
                  UpdateResult::COMPLETE_SUCCESS);
        const Lines tail(scripted.calls.begin() + 4, scripted.calls.end());
        EXPECT_EQ(tail, (Lines{"attributes N " + c.cleared, "permissions C N", "flush N",
                               "attributes C.backup " + c.cleared, "move C C.backup 1", "move N C 9",
                               "attributes C.backup " + c.cleared, "delete C.backup"}));
    }
}

// A run that stops by an exception between the backup and the install puts the old version
// back before the catch-all tells the user to restart the game.
TEST(Transaction, AnExceptionAfterTheBackupPutsTheOldVersionBack) {
    for (const bool resumed : {false, true}) {
        ScriptedSystem scripted({{"move B C", failures(2, 32)}}, resumed ? Attributes{{"C", kMissing}} : Attributes{});
        scripted.throwsAt = "move N C";
        testing::RecordingSink sink;
        std::int32_t errorCode = 0;
        EXPECT_THROW(performUpdate(u"N", u"C", u"B", errorCode, false, UpdateResult::COMPLETE_SUCCESS, true,
                                   scripted.system()),
                     std::bad_alloc);
        EXPECT_EQ(Lines(scripted.calls.end() - 4, scripted.calls.end()),
                  (Lines{"move N C 9", "move B C 9", "move B C 9", "move B C 9"}))
            << resumed;
        EXPECT_EQ(scripted.sleeps.size(), 2u);
    }
    // Before the backup, and after the install, nothing is moved back.
    for (const char* call : {"flush N", "delete B"}) {
        ScriptedSystem scripted;
        scripted.throwsAt = call;
        testing::RecordingSink sink;
        std::int32_t errorCode = 0;
        EXPECT_THROW(performUpdate(u"N", u"C", u"B", errorCode, false, UpdateResult::COMPLETE_SUCCESS, true,
                                   scripted.system()),
                     std::bad_alloc);
        EXPECT_EQ(scripted.calls.back(), call);
    }
}

// A simulated run writes what a real run with that outcome writes, makes no call, never
// pauses and never looks at the files; its retry lines carry whatever the thread's last
// error is.
TEST(Transaction, SimulationMatchesTheRealRunOfEachOutcome) {
    struct Case {
        UpdateResult expected;
        Script realScript;
    };
    const Case cases[] = {
        {UpdateResult::COMPLETE_SUCCESS, {}},
        {UpdateResult::LEFTOVER_BACKUP, {{"delete B", failures(30, 7)}}},
        {UpdateResult::BACKUP_FAILED, {{"move C B", failures(30, 7)}}},
        {UpdateResult::ROLLED_BACK, {{"move N C", failures(30, 7)}}},
        {UpdateResult::COMPLETE_FAILURE, {{"move N C", failures(30, 7)}, {"move B C", failures(120, 7)}}},
    };
    for (const Case& c : cases) {
        ScriptedSystem real(c.realScript);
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
        testing::RecordingSink sink;
        std::int32_t errorCode = 0;
        EXPECT_EQ(performUpdate(u"N", u"C", u"B", errorCode, false, static_cast<UpdateResult>(expected), true,
                                scripted.system()),
                  UpdateResult::ROLLED_BACK);
    }
}

}  // namespace
}  // namespace veltrane::updater
