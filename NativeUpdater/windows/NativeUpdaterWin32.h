// The update run: the launcher's call, the replacement of its executable and the report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "NativeUpdater/windows/InstallCopy.h"
#include "NativeUpdater/windows/InstanceLock.h"
#include "common/UpdateResult.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/sync.h"

namespace veltrane::updater {

// The system calls the transaction makes. Tests replace them to script failures and to
// make the one-second pauses return at once.
struct TransactionSystem {
    std::function<win32::BOOL(const char16_t*, const char16_t*, win32::DWORD)> moveFileEx =
        win32::MoveFileExW;
    std::function<win32::BOOL(const char16_t*)> deleteFile = win32::DeleteFileW;
    std::function<win32::DWORD(const char16_t*)> getFileAttributes = win32::GetFileAttributesW;
    std::function<win32::BOOL(const char16_t*, win32::DWORD)> setFileAttributes = win32::SetFileAttributesW;
    std::function<win32::BOOL(const char16_t*, const char16_t*)> copyIntoPlace = updater::copyIntoPlace;
    std::function<void(const char16_t*)> removeInterruptedCopies = updater::removeInterruptedCopies;
    std::function<win32::DWORD()> getLastError = win32::GetLastError;
    std::function<void(win32::DWORD)> setLastError = win32::SetLastError;
    std::function<void(win32::DWORD)> sleep = win32::Sleep;
};

// Moves currentFile aside to backupFile, newFile into its place, the backup back if that
// fails, and deletes the backup once the new version stands; every step retried. errorCode
// receives GetLastError() of each failed attempt and is reset after certain successes.
// A run that finds only the backup goes on from the install. A new version on another
// volume is copied beside currentFile and renamed into place. A simulated run touches no
// file, never waits and returns expectedResult. failedStepError, when given, receives the
// last error of the step whose every attempt failed (the install's after a rollback, where
// errorCode is 0), or 0.
UpdateResult performUpdate(const std::u16string& newFile, const std::u16string& currentFile,
                           const std::u16string& backupFile, std::int32_t& errorCode,
                           bool simulate, UpdateResult expectedResult,
                           const TransactionSystem& system = TransactionSystem(),
                           std::int32_t* failedStepError = nullptr);

// Logs the outcome, frees the launcher's name, shows the failure message and restarts the
// launcher (with "--skipUpdate" after a failure) or opens the reinstall page. Returns the
// process exit code: 0 once the launcher runs again (or, simulated, would), 1 when it could
// not be started or nothing could be restored.
int reportOutcome(UpdateResult result, std::int32_t errorCode, const std::u16string& currentFile,
                  const std::u16string& backupFile, bool simulate,
                  std::vector<std::u16string>& passThroughArgs, InstanceLock& guard);

// The local time as "dd-mm-YYYY HH:MM:SS".
std::string localTimestamp();

}  // namespace veltrane::updater
