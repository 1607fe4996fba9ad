// The new version made ready beside the installed launcher before the old one is moved aside.
#pragma once

#include <string>

#include "win32/types.h"

namespace veltrane::updater {

struct TransactionSystem;

// The file that the install renames onto the installed launcher: the new version itself when
// it lies on the launcher's volume, otherwise a copy of it beside the launcher under a short
// name of this run's own, "~nu<process id in hex>", never longer than the backup's name for
// any launcher name of four characters or more. Everything slow or uncertain happens in
// prepare(), while the old version still stands, so that install() is one rename.
class InstallSource {
public:
    // Whose fault the last failed prepare() was.
    enum class Failure {
        NewVersion,        // missing, held, a folder, no complete program: as it was downloaded
        LaunchersFolder,   // the copy beside the launcher could not be made or flushed (full, refused)
        InstalledItself,   // the new version is the installed launcher or its backup
    };

    InstallSource(const std::u16string& newFile, const std::u16string& currentFile, const std::u16string& backupFile,
                  const TransactionSystem& system);
    // Removes the copy unless it was installed; the new version itself is never touched here.
    ~InstallSource();
    InstallSource(const InstallSource&) = delete;
    InstallSource& operator=(const InstallSource&) = delete;

    // One attempt at making the new version ready: it must be a complete program (see
    // checkProgram) and neither the installed launcher nor its backup, by any name; on another
    // volume, or when it is a link, what it names is copied beside the launcher; the result
    // gets the installed launcher's permissions and is flushed to disk, through a handle that
    // waits out any program holding it without sharing writing or deletion. What an earlier
    // attempt did is not done again. FALSE with the last error on failure, and failure() tells
    // whose it is; ERROR_DIRECTORY_NOT_SUPPORTED for a folder, ERROR_BAD_EXE_FORMAT for what is
    // not a complete program and ERROR_INVALID_PARAMETER for the installed launcher itself,
    // which no retry changes.
    win32::BOOL prepare();
    // One attempt at renaming the prepared file onto the installed launcher, writing through
    // (which also puts a rename made just before in the same folder on disk). A copy's source,
    // the downloaded file, is deleted only once the copy stands in its place; a link goes, and
    // what it names stays.
    win32::BOOL install();

    Failure failure() const { return failure_; }
    const std::u16string& copyName() const { return copy_; }

private:
    enum class Source { Undecided, NewVersion, Copy };
    enum class Placement { Unknown, Rename, Copy };

    bool isInstalledLauncher() const;
    win32::BOOL placeSource();
    win32::BOOL failedIn(Failure failure);
    const std::u16string& preparedFile() const;

    const std::u16string newFile_;
    const std::u16string currentFile_;
    const std::u16string backupFile_;
    const TransactionSystem& system_;
    const std::u16string copy_;
    bool checked_ = false;
    Source source_ = Source::Undecided;
    Placement placement_ = Placement::Unknown;
    bool holdsCopyName_ = false;  // a link or a copy of this run's stands at copy_
    bool ready_ = false;
    Failure failure_ = Failure::NewVersion;
};

// What tells one file from every other: its volume and its index there.
struct FileIdentity {
    win32::DWORD volume = 0;
    win32::DWORD indexHigh = 0;
    win32::DWORD indexLow = 0;
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};

// The identity of the file that file names, following links; FALSE with the last error when
// it cannot be opened. Opening it asks for no access, so no holder stands in the way.
win32::BOOL identifyFile(const char16_t* file, FileIdentity& identity);

// Opens file for writing and deletion, sharing everything, and flushes its data to disk. The
// open fails while another program holds the file without sharing writing or deletion, as a
// rename of it would.
win32::BOOL flushFile(const char16_t* file);

// Removes the copies that ended runs left in target's folder: "~nu<hex digits>", and
// "<name>.<digits>.partial" as earlier versions named them, the names compared as Windows
// compares names; never keep (the new version being installed, whatever its name), nor a copy
// whose updater still runs. FALSE, with the last error of the delete that failed, when one
// could not be removed (a scanner holds it, say).
win32::BOOL removeInterruptedCopies(const char16_t* target, const char16_t* keep);

}  // namespace veltrane::updater
