// Writing the outcome record through the filesystem interface, a temporary file of the
// run's own first, on disk before it takes the record's name.
#include "NativeUpdater/windows/RecordOutcome.h"

#include <chrono>

#include "NativeUpdater/windows/InstallCopy.h"
#include "common/LauncherContract.h"
#include "common/OutcomeRecord.h"
#include "filesystem/error_code.h"
#include "filesystem/known_folders.h"
#include "filesystem/windows/win32_path.h"
#include "filesystem/windows/windows_filesystem.h"
#include "logging/LogRecord.h"
#include "logging/UtcTimestamp.h"
#include "win32/errors.h"
#include "win32/process.h"

namespace veltrane::updater {
namespace {

// COMPLETE_SUCCESS, and a value that matches no case, leave the switch and give none. ROLLED_BACK
// names install because the rollback itself worked; only COMPLETE_FAILURE names rollback.
UpdateStep failedStepOf(UpdateResult result) {
    switch (result) {
        case UpdateResult::LEFTOVER_BACKUP: return UpdateStep::cleanup;
        case UpdateResult::BACKUP_FAILED: return UpdateStep::backup;
        case UpdateResult::ROLLED_BACK: return UpdateStep::install;
        case UpdateResult::COMPLETE_FAILURE: return UpdateStep::rollback;
        case UpdateResult::COMPLETE_SUCCESS: break;
    }
    return UpdateStep::none;
}

// Writes text to file, which it creates or empties, and puts it on disk; false with ec set
// on any failure.
bool writeWhole(filesystem::base_filesystem& fileSystem, const filesystem::path& file, const std::string& text,
                filesystem::error_code& ec) {
    filesystem::file_handle handle = fileSystem.open_file(file, "wb", ec);
    if (handle.empty()) return false;
    const bool written = fileSystem.write(handle, text.data(), text.size(), ec);
    // The close has its own code, so that closing after a failed write cannot overwrite the
    // write's error. The file is closed on both paths, before the caller renames or removes it.
    filesystem::error_code closing;
    const bool closed = fileSystem.close_file(handle, closing);
    if (written && !closed) ec = closing;
    if (!written || !closed) return false;
    // The flush takes the file by name and comes after the close, when the handle can no longer
    // hold back any of the text.
    const std::optional<std::u16string> wideFile = filesystem::to_wide_path(file, ec);
    if (!wideFile) return false;
    if (flushFile(wideFile->c_str()) == win32::FALSE) {
        ec = filesystem::make_os_error(win32::GetLastError());
        return false;
    }
    return true;
}

}  // namespace

UpdateOutcome outcomeOf(UpdateResult result, std::int32_t failedStepError, const std::u16string& currentFile,
                        const std::u16string& newFile, const std::u16string& backupFile) {
    UpdateOutcome outcome;
    outcome.result = result;
    outcome.failedStep = failedStepOf(result);
    // A leftover error is dropped when no step failed: COMPLETE_SUCCESS with 5 records 0,
    // BACKUP_FAILED with 5 records 5. The cast keeps the bits of a negative value, so -1 becomes
    // 4294967295.
    outcome.error = outcome.failedStep == UpdateStep::none ? 0 : static_cast<std::uint32_t>(failedStepError);
    outcome.installed = currentFile;
    outcome.newVersion = newFile;
    outcome.backup = backupFile;
    outcome.time = logging::formatUtcTimestamp(logging::ticksSinceEpoch(std::chrono::system_clock::now()));
    return outcome;
}

void recordOutcome(const UpdateOutcome& outcome) {
    const filesystem::path folder = filesystem::game_data_folder();
    // With an empty folder the names below would be relative, and the record would land in the
    // current directory.
    if (folder == filesystem::path()) return;
    filesystem::windows_filesystem fileSystem;
    const filesystem::path record = folder / kUpdateOutcomeFileName;
    // The run's own: two updaters at once never write into one temporary file.
    const filesystem::path temporary =
        folder / (std::string(kUpdateOutcomeFileName) + "." + std::to_string(win32::GetCurrentProcessId()) + ".tmp");
    filesystem::error_code ec;
    // Each step runs only if the one before it succeeded, so ec describes the step that stopped
    // the chain. The rename comes last: until then the previous record is untouched.
    if (fileSystem.create_directories(folder, ec) && writeWhole(fileSystem, temporary, formatOutcomeRecord(outcome), ec) &&
        fileSystem.rename(temporary, record, ec))
        return;
    LOG(Warning) << "Could not record the outcome in " << record.native_string() << ": " << ec.message() << " ("
                 << ec.value() << ").";
    // The temporary file may never have been created, and failing to remove it does not matter to
    // the caller.
    filesystem::error_code ignored;
    fileSystem.remove_if_exists(temporary, ignored);
}

}  // namespace veltrane::updater
