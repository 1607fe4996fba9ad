// The update run: the launcher's call, the replacement of its executable and the report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NativeUpdater/windows/InstanceLock.h"
#include "NativeUpdater/windows/TransactionSystem.h"
#include "veltrane/common/UpdateResult.h"

namespace veltrane::updater {

// Backs currentFile up to backupFile, puts newFile in its place, restores the old version if
// that fails, and deletes the backup once the new version stands; every step retried.
// errorCode receives GetLastError() of each failed attempt and is reset after certain
// successes.
//
// The new version is made ready before anything else (see InstallSource): a folder, a missing
// or a held new version keeps the old version in place and, once the install's attempts are
// spent, ends in ROLLED_BACK without having touched anything. The backup is a second name of
// the installed file (a hard link, or a flushed copy where the volume has no links), and the
// install replaces the installed file in one move, so that its name holds the old version or
// the new one throughout; a failed install leaves the old one there, and the rollback only
// confirms it. Only a launcher whose program still runs (which cannot be replaced, only
// renamed), or one beside which not even a copy fits, is renamed to the backup first, the new
// version renamed in after it. A run that holds the launcher's name (launcherNameHeld) and
// finds only the backup, left by a run that stopped between those renames, goes on from the
// install; one that finds neither launcher nor backup installs the new version; one that stops
// by an exception while the old version stands only at the backup path puts it back first.
// A simulated run touches no file, never waits and returns expectedResult. failedStepError,
// when given, receives the last error of the step whose every attempt failed (the install's
// after a rollback, where errorCode is 0), or 0.
UpdateResult performUpdate(const std::u16string& newFile, const std::u16string& currentFile,
                           const std::u16string& backupFile, std::int32_t& errorCode,
                           bool simulate, UpdateResult expectedResult, bool launcherNameHeld,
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
