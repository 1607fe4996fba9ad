// The update run: entry point, replacement transaction and outcome report.
#include "NativeUpdater/windows/NativeUpdaterWin32.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ctime>

#include "NativeUpdater/windows/LauncherStart.h"
#include "NativeUpdater/windows/RecordOutcome.h"
#include "common/BuildInfo.h"
#include "common/LauncherContract.h"
#include "veltrane/common/Utf.h"
#include "filesystem/known_folders.h"
#include "filesystem/windows/windows_filesystem.h"
#include "logging/LogFile.h"
#include "logging/LogRecord.h"
#include "veltrane/win32/WideMain.h"
#include "win32/shell.h"
#include "win32/ui.h"

namespace veltrane::updater {
namespace {

constexpr char16_t kCaption[] = u"Veltrane native lancher updater";
constexpr win32::DWORD kRetryPauseMs = 1000;
constexpr int kLauncherWaitTries = 5;
constexpr int kBackupAttempts = 30;
constexpr int kInstallAttempts = 30;
constexpr int kRollbackAttempts = 120;
constexpr int kCleanupAttempts = 30;
constexpr int kStartAttempts = 5;
constexpr win32::DWORD kInPlaceMove = win32::MOVEFILE_REPLACE_EXISTING | win32::MOVEFILE_WRITE_THROUGH;
// The rename that moves the old version aside, where it cannot stay in place, is put on disk
// by the install's write-through in the same folder: see the README's "What a power cut leaves".
constexpr win32::DWORD kMoveAside = win32::MOVEFILE_REPLACE_EXISTING;

struct SimulationSwitch {
    const char16_t* text;
    UpdateResult result;
};
constexpr std::array<SimulationSwitch, 5> kSimulationSwitches = {{
    {u"--simulate_COMPLETE_SUCCESS", UpdateResult::COMPLETE_SUCCESS},
    {u"--simulate_LEFTOVER_BACKUP", UpdateResult::LEFTOVER_BACKUP},
    {u"--simulate_BACKUP_FAILED", UpdateResult::BACKUP_FAILED},
    {u"--simulate_ROLLED_BACK", UpdateResult::ROLLED_BACK},
    {u"--simulate_COMPLETE_FAILURE", UpdateResult::COMPLETE_FAILURE},
}};

void showMessage(const std::u16string& text) {
    win32::MessageBoxW(nullptr, text.c_str(), kCaption, win32::MB_OK);
}

// One attempt of a phase: a callable borrowed for the length of the phase, which one copy of
// the retry loop calls for every phase.
class Attempt {
public:
    template <typename Operation>
    Attempt(const Operation& operation)  // NOLINT: made from each phase's lambda
        : operation_(&operation),
          call_([](const void* o) { return (*static_cast<const Operation*>(o))(); }) {}
    win32::BOOL operator()() const { return call_(operation_); }

private:
    const void* operation_;
    win32::BOOL (*call_)(const void*);
};

// One phase: attempts up to `attempts`, counted in `attempt` (those made so far, which a phase
// may share with the one before it, whose last attempt this phase's first one goes on with);
// each after the first comes after a retry line and (in a real run) a pause, with
// beforeRetries called (on about) once before the first retry line. A real attempt that fails
// with a hopeless error ends the phase at once. A simulated phase succeeds or fails without
// any call.
bool runPhase(int attempts, int& attempt, Attempt operation, bool simulate, bool simulatedSuccess,
              std::int32_t& errorCode, const TransactionSystem& system, std::initializer_list<win32::DWORD> hopeless = {},
              void (*beforeRetries)(const std::u16string&) = nullptr, const std::u16string& about = {}) {
    for (const int first = attempt;;) {
        if (attempt > first) {
            if (attempt == first + 1 && beforeRetries != nullptr) beforeRetries(about);
            LOG(Error) << errorCode << ", going for attempt " << attempt + 1 << "...";
            if (!simulate) system.sleep(kRetryPauseMs);
        }
        if (simulate ? simulatedSuccess : operation() != win32::FALSE) return true;
        const win32::DWORD error = system.getLastError();
        errorCode = static_cast<std::int32_t>(error);
        ++attempt;
        if (attempt >= attempts || (!simulate && std::find(hopeless.begin(), hopeless.end(), error) != hopeless.end()))
            return false;
    }
}

// Where the previous version stands while the new one goes in.
enum class OldVersion {
    // At currentFile, and (once backed up) at backupFile too, as a second name or a copy: the
    // install replaces it in one move.
    InPlace,
    // Only at backupFile: renamed there, by this run or by one that stopped midway.
    MovedAside,
    // Nowhere: the launcher is missing and so is its backup.
    Missing,
};

// Whether nothing stands at file: it is missing, not merely unreadable.
bool isMissing(const std::u16string& file, const TransactionSystem& system) {
    return system.getFileAttributes(file.c_str()) == win32::INVALID_FILE_ATTRIBUTES &&
           system.getLastError() == win32::ERROR_FILE_NOT_FOUND;
}

// Whether the old version stands only at the backup path: no file at currentFile and a file
// at backupFile.
bool onlyTheBackupStands(const std::u16string& currentFile, const std::u16string& backupFile,
                         const TransactionSystem& system) {
    return isMissing(currentFile, system) && isFile(system.getFileAttributes(backupFile.c_str()));
}

// A backup that is already gone, deleted by another updater, counts as removed.
win32::BOOL removeBackup(const std::u16string& backupFile, const TransactionSystem& system) {
    clearReadOnly(backupFile, system);
    if (system.deleteFile(backupFile.c_str()) != win32::FALSE) return win32::TRUE;
    return system.getLastError() == win32::ERROR_FILE_NOT_FOUND ? win32::TRUE : win32::FALSE;
}

// Renames currentFile to backupFile. A rename that happened but reported a failure (its
// write-through did not complete) has moved it all the same. A missing launcher is no such
// case: another updater has moved it.
win32::BOOL moveAside(const std::u16string& currentFile, const std::u16string& backupFile, OldVersion& oldVersion,
                      const TransactionSystem& system) {
    if (system.moveFileEx(currentFile.c_str(), backupFile.c_str(), kMoveAside) == win32::FALSE) {
        const win32::DWORD error = system.getLastError();
        if (error == win32::ERROR_FILE_NOT_FOUND || error == win32::ERROR_PATH_NOT_FOUND ||
            !onlyTheBackupStands(currentFile, backupFile, system)) {
            system.setLastError(error);
            return win32::FALSE;
        }
    }
    oldVersion = OldVersion::MovedAside;
    return win32::TRUE;
}

// Gives the installed file a second name at backupFile, an earlier backup replaced: a hard
// link, or where the volume has none a copy, flushed. copyFailed tells a copy that cannot be
// made (a full disk; a full FAT drive's driver may say access denied instead) from a launcher
// that is not there or is held for a while.
win32::BOOL keepSecondName(const std::u16string& currentFile, const std::u16string& backupFile, bool& copyFailed,
                           const TransactionSystem& system) {
    for (bool replaced = false;; replaced = true) {
        if (system.createHardLink(backupFile.c_str(), currentFile.c_str()) != win32::FALSE) return win32::TRUE;
        const win32::DWORD error = system.getLastError();
        if (error != win32::ERROR_ALREADY_EXISTS || replaced) {
            // A launcher that is not there to be linked (or a backup that came back meanwhile)
            // is not there to be copied either.
            if (error == win32::ERROR_FILE_NOT_FOUND || error == win32::ERROR_PATH_NOT_FOUND ||
                error == win32::ERROR_ALREADY_EXISTS)
                return win32::FALSE;
            break;
        }
        if (removeBackup(backupFile, system) == win32::FALSE) return win32::FALSE;
    }
    if (system.copyFile(currentFile.c_str(), backupFile.c_str()) == win32::FALSE) {
        // A launcher that another program holds for a while is waited for.
        copyFailed = !isHeldByAnother(system.getLastError());
        return win32::FALSE;
    }
    return system.flushFile(backupFile.c_str());
}

// How the backup attempts have found the launcher so far.
struct BackupAttempts {
    bool sawItRun = false;
    bool announced = false;  // that the launcher is moved aside
};

// One backup attempt: the installed file keeps its name and gets a second one (see
// keepSecondName), so that the install can replace it in one move. A launcher whose program
// still runs cannot be replaced, and one beside which not even a copy fits has nothing to be
// kept by: those are renamed to the backup instead, announced once. A launcher seen running
// for the first time is given one pause to end first: one that another updater has just
// restarted does.
win32::BOOL backUp(const std::u16string& currentFile, const std::u16string& backupFile, OldVersion& oldVersion,
                   BackupAttempts& attempts, const TransactionSystem& system) {
    // Windows refuses to link or replace a read-only launcher, and to replace or delete a
    // read-only backup; a second name shares the launcher's attribute.
    clearReadOnly(currentFile, system);
    clearReadOnly(backupFile, system);
    const bool runs = system.isRunningProgram(currentFile.c_str());
    if (runs && !attempts.sawItRun) {
        attempts.sawItRun = true;
        system.setLastError(win32::ERROR_ACCESS_DENIED);
        return win32::FALSE;
    }
    if (!runs) {
        bool copyFailed = false;
        if (keepSecondName(currentFile, backupFile, copyFailed, system) != win32::FALSE) return win32::TRUE;
        if (!copyFailed) return win32::FALSE;
    }
    if (!attempts.announced) {
        if (runs) {
            LOG(Info) << "The launcher " << currentFile << " still runs and cannot be replaced: moving it aside to "
                      << backupFile << " and the new version in by two renames.";
        } else {
            const auto error = static_cast<std::int32_t>(system.getLastError());
            LOG(Info) << "Could not keep a copy of " << currentFile << " beside it, error code " << error
                      << ": moving it aside to " << backupFile << " and the new version in by two renames.";
        }
        attempts.announced = true;
    }
    return moveAside(currentFile, backupFile, oldVersion, system);
}

// One rollback attempt. Unless the old version was moved aside, a failed install has left it
// in place, and a file at currentFile only needs confirming. Otherwise (or when the launcher
// went meanwhile) the backup is moved back; when it is gone and a complete launcher stands at
// currentFile, another updater has put a version in place: nothing is left to restore.
win32::BOOL restore(const std::u16string& backupFile, const std::u16string& currentFile, OldVersion oldVersion,
                    bool& restoredByAnother, const TransactionSystem& system) {
    if (oldVersion == OldVersion::InPlace && isFile(system.getFileAttributes(currentFile.c_str()))) return win32::TRUE;
    if (system.moveFileEx(backupFile.c_str(), currentFile.c_str(), kInPlaceMove) != win32::FALSE) return win32::TRUE;
    const win32::DWORD error = system.getLastError();
    if (error == win32::ERROR_FILE_NOT_FOUND && isFile(system.getFileAttributes(currentFile.c_str())) &&
        system.checkProgram(currentFile.c_str()) != win32::FALSE) {
        restoredByAnother = true;
        return win32::TRUE;
    }
    system.setLastError(error);
    return win32::FALSE;
}

void warnOfLeftoverBackup(const std::u16string& backupFile, std::int32_t errorCode) {
    LOG(Warning) << "Couldn't remove previous version backup: " << backupFile << " with error code " << errorCode
                 << ". This is probably OK, but we are not happy about it...";
}

void announceWait(const std::u16string& newFile) {
    LOG(Info) << "Waiting for " << newFile << " before moving the previous version aside...";
}

// Puts the backup back when the run leaves by an exception while the old version stands only
// at the backup path, before the catch-all tells the user to restart the game.
class BackupGuard {
public:
    BackupGuard(const std::u16string& backupFile, const std::u16string& currentFile, const TransactionSystem& system)
        : backupFile_(backupFile), currentFile_(currentFile), system_(system) {}
    ~BackupGuard() {
        for (int attempt = 0; armed_ && attempt < kRollbackAttempts; ++attempt) {
            if (attempt > 0) system_.sleep(kRetryPauseMs);
            if (system_.moveFileEx(backupFile_.c_str(), currentFile_.c_str(), kInPlaceMove) != win32::FALSE) break;
        }
    }
    BackupGuard(const BackupGuard&) = delete;
    BackupGuard& operator=(const BackupGuard&) = delete;

    void arm() { armed_ = true; }
    void disarm() { armed_ = false; }

private:
    const std::u16string& backupFile_;
    const std::u16string& currentFile_;
    const TransactionSystem& system_;
    bool armed_ = false;
};

std::u16string errorCodeLine(std::int32_t errorCode) {
    return u"Error code: " + to_utf16(std::to_string(errorCode));
}

struct Arguments {
    bool simulate = false;
    UpdateResult expectedResult = UpdateResult::COMPLETE_SUCCESS;
    std::vector<std::u16string> passThrough;
};

// Positions 3 on: switches are taken out (a later one wins), the rest kept in order.
Arguments readArguments(int argc, char16_t** argv) {
    Arguments arguments;
    for (int i = 3; i < argc; ++i) {
        const std::u16string argument = argv[i];
        bool isSwitch = false;
        for (const SimulationSwitch& s : kSimulationSwitches) {
            if (argument == s.text) {
                arguments.simulate = true;
                arguments.expectedResult = s.result;
                isSwitch = true;
            }
        }
        if (!isSwitch) arguments.passThrough.push_back(argument);
    }
    return arguments;
}

void showUnexpectedError() { showMessage(u"Unexpected error has occured, please restart the game."); }

// From reading the command line to the end of the run, with the guard held by the caller.
int runUpdate(int argc, char16_t** argv, InstanceLock& guard) {
    try {
        const std::u16string currentFile = argv[1];
        const std::u16string newFile = argv[2];
        const std::u16string backupFile = currentFile + u".backup";
        Arguments arguments = readArguments(argc, argv);
        std::int32_t errorCode = 0;

        LOG(Info) << localTimestamp() << " - going to update " << currentFile << " using "
                  << newFile;
        const bool launcherClosed = guard.tryLock();
        if (launcherClosed) {
            LOG(Info) << "Launcher is definitely closed.";
        } else {
            LOG(Info) << "Launcher isn't closed. :(";
        }
        if (arguments.simulate) LOG(Info) << "Simulating update run...";

        std::int32_t failedStepError = 0;
        const UpdateResult result =
            performUpdate(newFile, currentFile, backupFile, errorCode, arguments.simulate, arguments.expectedResult,
                          launcherClosed, TransactionSystem(), &failedStepError);
        // Before the restart, so that the restarted launcher finds it.
        if (!arguments.simulate) {
            recordOutcome(outcomeOf(result, failedStepError, currentFile, newFile, backupFile));
        }
        if (arguments.simulate) {
            if (result == arguments.expectedResult) {
                LOG(Info) << "Simulation successful, result matched the expected result.";
            } else {
                LOG(Info) << "Simulation failed, result did not match the expected result.";
            }
        }
        return reportOutcome(result, errorCode, currentFile, backupFile, arguments.simulate,
                             arguments.passThrough, guard);
    } catch (...) {
        // The guard is still held: the name stays claimed while the message is open.
        showUnexpectedError();
        return 1;
    }
}

int run(int argc, char16_t** argv) {
    InstanceLock guard(kLauncherInstanceName);
    filesystem::windows_filesystem fileSystem;
    const filesystem::path logFolder = filesystem::game_data_folder();
    // Without the application-data folder there is no place the user would look for a log.
    if (logFolder != filesystem::path()) logging::openLogFile(fileSystem, logFolder / kUpdateLogFileName, false);

    // Up to five tries, each waiting up to a second on the launcher's object: the run goes on
    // the moment the launcher lets go, and after about five seconds at most.
    for (int i = 0; i < kLauncherWaitTries; ++i) {
        if (guard.tryLockFor(kRetryPauseMs)) break;
    }

    return runUpdate(argc, argv, guard);
}

}  // namespace

std::string localTimestamp() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (local == nullptr) return std::string();
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%d-%m-%Y %H:%M:%S", local);
    return std::string(text.data(), length);
}

UpdateResult performUpdate(const std::u16string& newFile, const std::u16string& currentFile,
                           const std::u16string& backupFile, std::int32_t& errorCode,
                           bool simulate, UpdateResult expectedResult, bool launcherNameHeld,
                           const TransactionSystem& system, std::int32_t* failedStepError) {
    std::int32_t ignoredFailure = 0;
    std::int32_t& failure = failedStepError != nullptr ? *failedStepError : ignoredFailure;
    failure = 0;
    const bool installSucceeds = expectedResult == UpdateResult::COMPLETE_SUCCESS ||
                                 expectedResult == UpdateResult::LEFTOVER_BACKUP;

    LOG(Info) << "Backing up previous version of the launcher...";
    // Once, before anything can end the run: a copy that a scanner holds is left to the next run.
    if (!simulate && system.removeInterruptedCopies(currentFile.c_str(), newFile.c_str()) == win32::FALSE) {
        LOG(Warning) << "Could not remove what an interrupted run left beside " << currentFile << ", error code "
                     << static_cast<std::int32_t>(system.getLastError()) << ": the next run removes it.";
    }
    OldVersion oldVersion = OldVersion::InPlace;
    if (!simulate && isMissing(currentFile, system)) {
        // Without the launcher's name another updater may be at work, and the backup its own.
        if (launcherNameHeld && isFile(system.getFileAttributes(backupFile.c_str()))) {
            oldVersion = OldVersion::MovedAside;
            LOG(Info) << "Found no " << currentFile << " but its backup " << backupFile
                      << ": the previous version is already backed up, going on with the install.";
        } else if (isMissing(backupFile, system)) {
            oldVersion = OldVersion::Missing;
            LOG(Info) << "Found neither " << currentFile << " nor its backup " << backupFile
                      << ": there is nothing to back up, going on with the install.";
        }
    }
    const bool backUpFirst = oldVersion == OldVersion::InPlace;
    if (!backUpFirst) LOG(Info) << "Installing new version of the launcher...";

    InstallSource source(newFile, currentFile, backupFile, system);
    // Only a real run moves the backup back.
    BackupGuard backupGuard(backupFile, currentFile, system);
    if (oldVersion == OldVersion::MovedAside) backupGuard.arm();
    // The install's attempts: those that make the new version ready, while the old one still
    // stands, and those that move it into place.
    int installAttempt = 0;
    bool prepared = simulate;
    if (!simulate) {
        const auto prepare = [&source] { return source.prepare(); };
        // A folder stays a folder, a broken download broken, the launcher itself the launcher:
        // retrying only keeps the update waiting.
        prepared = runPhase(kInstallAttempts, installAttempt, prepare, false, false, errorCode, system,
                            {win32::ERROR_DIRECTORY_NOT_SUPPORTED, win32::ERROR_BAD_EXE_FORMAT,
                             win32::ERROR_INVALID_PARAMETER},
                            backUpFirst ? announceWait : nullptr, newFile);
        if (!prepared && backUpFirst) {
            failure = errorCode;
            switch (source.failure()) {
                case InstallSource::Failure::LaunchersFolder:
                    // Not the download's fault: the user is told the folder's error, as for a backup
                    // that the folder refuses.
                    LOG(Error) << "Could not make " << newFile << " ready beside " << currentFile
                               << " with error code " << errorCode << ". The previous version stays in place.";
                    return UpdateResult::BACKUP_FAILED;
                case InstallSource::Failure::InstalledItself:
                    LOG(Error) << "Refused to install " << newFile << ": it is the installed launcher " << currentFile
                               << " or its backup " << backupFile << ". The previous version stays in place.";
                    break;
                case InstallSource::Failure::NewVersion:
                    LOG(Error) << "Failed to install update: " << newFile << " with error code " << errorCode
                               << ". The previous version stays in place.";
                    break;
            }
            errorCode = 0;
            return UpdateResult::ROLLED_BACK;
        }
    }

    if (backUpFirst) {
        int backupAttempt = 0;
        BackupAttempts attempts;
        const auto backUpOldVersion = [&system, &currentFile, &backupFile, &oldVersion, &attempts] {
            return backUp(currentFile, backupFile, oldVersion, attempts, system);
        };
        if (!runPhase(kBackupAttempts, backupAttempt, backUpOldVersion, simulate,
                      expectedResult != UpdateResult::BACKUP_FAILED, errorCode, system)) {
            LOG(Error) << "Could not back up file: " << currentFile << " by moving to "
                       << backupFile << ".";
            failure = errorCode;
            return UpdateResult::BACKUP_FAILED;
        }
        if (oldVersion == OldVersion::MovedAside) backupGuard.arm();
        errorCode = 0;
        LOG(Info) << "Previous version has been backed up as " << backupFile << ".";
        LOG(Info) << "Installing new version of the launcher...";
    }

    const auto installNewVersion = [&source, &backupGuard] {
        const win32::BOOL done = source.install();
        if (done != win32::FALSE) backupGuard.disarm();
        return done;
    };
    if (!prepared || !runPhase(kInstallAttempts, installAttempt, installNewVersion, simulate, installSucceeds,
                               errorCode, system)) {
        LOG(Error) << "Failed to install update: " << newFile
                   << ". Going to attempt a rollback.";
        failure = errorCode;
        LOG(Info) << "Restoring the old version of the launcher...";
        bool restoredByAnother = false;
        const auto restoreOldVersion = [&system, &backupFile, &currentFile, oldVersion, &restoredByAnother] {
            return restore(backupFile, currentFile, oldVersion, restoredByAnother, system);
        };
        int rollbackAttempt = 0;
        // Without a backup there is nothing to wait for: a launcher that another updater has put
        // in place is found at the first attempt.
        const std::initializer_list<win32::DWORD> nothingToRestore = {win32::ERROR_FILE_NOT_FOUND};
        const bool restored =
            runPhase(kRollbackAttempts, rollbackAttempt, restoreOldVersion, simulate,
                     expectedResult == UpdateResult::ROLLED_BACK, errorCode, system,
                     oldVersion == OldVersion::Missing ? nothingToRestore : std::initializer_list<win32::DWORD>{});
        backupGuard.disarm();
        if (!restored) {
            LOG(Error) << "Could not restore file by moving: " << backupFile << " to "
                       << currentFile << "!!! This is a fatal error.";
            failure = errorCode;
            return UpdateResult::COMPLETE_FAILURE;
        }
        if (restoredByAnother) {
            LOG(Info) << "Found no " << backupFile << " but a launcher at " << currentFile
                      << ": another updater has put it in place.";
        } else {
            LOG(Info) << "Restored " << backupFile << " to " << currentFile << " successfully.";
        }
        errorCode = 0;
        // The second name of the old version, which still stands in place, is no longer needed.
        if (!simulate && oldVersion == OldVersion::InPlace && removeBackup(backupFile, system) == win32::FALSE)
            warnOfLeftoverBackup(backupFile, static_cast<std::int32_t>(system.getLastError()));
        return UpdateResult::ROLLED_BACK;
    }
    LOG(Info) << "Moved " << newFile << " to " << currentFile << " successfully.";
    errorCode = 0;

    LOG(Info) << "Removing backup file " << backupFile;
    int cleanupAttempt = 0;
    const auto cleanUp = [&system, &backupFile] { return removeBackup(backupFile, system); };
    if (!runPhase(kCleanupAttempts, cleanupAttempt, cleanUp, simulate, expectedResult == UpdateResult::COMPLETE_SUCCESS,
                  errorCode, system)) {
        warnOfLeftoverBackup(backupFile, errorCode);
        failure = errorCode;
        return UpdateResult::LEFTOVER_BACKUP;
    }
    LOG(Info) << "Removed backup " << backupFile << " successfully.";
    return UpdateResult::COMPLETE_SUCCESS;
}

int reportOutcome(UpdateResult result, std::int32_t errorCode, const std::u16string& currentFile,
                  const std::u16string& backupFile, bool simulate,
                  std::vector<std::u16string>& passThroughArgs, InstanceLock& guard) {
    const std::u16string reinstallUrl = to_utf16(buildInfo.reinstallUrl);
    std::u16string message;
    bool startTheLauncher = true;
    switch (result) {
        case UpdateResult::COMPLETE_SUCCESS:
        case UpdateResult::LEFTOVER_BACKUP:
            LOG(Info) << "Update succeeded!";
            break;
        case UpdateResult::BACKUP_FAILED:
            LOG(Error) << "Update failed!";
            message = u"The updater encountered a problem while backing up the original file " +
                      currentFile + u" as " + backupFile + u"\n" + errorCodeLine(errorCode) +
                      u"\nThe old version will start again.";
            break;
        case UpdateResult::ROLLED_BACK:
            LOG(Error) << "Update failed!";
            message = u"The updater encountered a problem and rolled back to the previous version.\n" +
                      errorCodeLine(errorCode) + u"\nThe old version will start again.";
            break;
        case UpdateResult::COMPLETE_FAILURE:
            LOG(Error) << "Update failed completely and the launcher is unrecoverable!";
            message = u"The updater encountered a problem and was unable to roll back to the previous version.\n" +
                      errorCodeLine(errorCode) + u"\n\nPlease reinstall the Brickfall launcher from: " +
                      reinstallUrl + u"\n\nWe'll just open it for you...";
            startTheLauncher = false;
            break;
    }

    guard.unlock();
    if (!message.empty()) showMessage(message);

    if (startTheLauncher) {
        if (!message.empty()) passThroughArgs.push_back(kSkipUpdateSwitch);
        if (simulate) {
            LOG(Info) << "Would run launcher, if this wasn't a simulation...";
            LOG(Info) << "currentFile would be: " << currentFile;
            if (!passThroughArgs.empty()) {
                LOG(Info) << "Args would be:";
                for (const std::u16string& argument : passThroughArgs) LOG(Info) << argument;
            }
        } else {
            ProcessStart launcher = startLauncher(currentFile, passThroughArgs);
            // A launcher just put in place is often opened for a moment, by a scanner or another
            // updater, and its start refused meanwhile with a sharing violation.
            for (int attempt = 1; !launcher.started && launcher.error == win32::ERROR_SHARING_VIOLATION &&
                                  attempt < kStartAttempts;
                 ++attempt) {
                LOG(Error) << static_cast<std::int32_t>(launcher.error) << ", going for attempt " << attempt + 1
                           << "...";
                win32::Sleep(kRetryPauseMs);
                launcher = startLauncher(currentFile, passThroughArgs);
            }
            if (!launcher.started) {
                LOG(Error) << "Could not start the launcher: " << currentFile << " with error code "
                           << static_cast<std::int32_t>(launcher.error) << ".";
                return 1;
            }
        }
        return 0;
    }

    if (simulate) LOG(Info) << "Would exit with error, if this wasn't a simulation...";
    const win32::HINSTANCE opened =
        win32::ShellExecuteW(nullptr, nullptr, reinstallUrl.c_str(), nullptr, nullptr, win32::SW_SHOW);
    // ShellExecuteW answers a number: above 32 the address was handed on, else the error.
    const auto shellResult = reinterpret_cast<std::intptr_t>(opened);
    if (shellResult <= 32) {
        LOG(Error) << "Could not open the reinstall page: " << buildInfo.reinstallUrl << " with error code "
                   << shellResult << ".";
    }
    return simulate ? 0 : 1;
}

}  // namespace veltrane::updater

int wideMain(int argc, char16_t** argv) {
    if (argc < 3) return -1;
    try {
        return veltrane::updater::run(argc, argv);
    } catch (...) {
        // Setting up the guard, the log or the wait failed: end the run the same orderly way.
        veltrane::updater::showUnexpectedError();
        return 1;
    }
}
