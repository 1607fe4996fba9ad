// The new version made ready beside the installed launcher before the old one is moved aside.
#pragma once

#include <string>

#include "win32/types.h"

namespace veltrane::updater {

struct TransactionSystem;

// The file that the install renames onto the installed launcher: the new version itself when
// it lies on the launcher's volume, otherwise a copy of it beside the launcher, named
// "<installed name>.<process id>.partial". Everything slow or uncertain happens in prepare(),
// while the old version still stands, so that install() is one rename.
class InstallSource {
public:
    InstallSource(const std::u16string& newFile, const std::u16string& currentFile, const TransactionSystem& system);
    // Removes the copy unless it was installed; the new version itself is never touched here.
    ~InstallSource();
    InstallSource(const InstallSource&) = delete;
    InstallSource& operator=(const InstallSource&) = delete;

    // One attempt at making the new version ready: it must be a complete program (see
    // checkProgram); on another volume it is copied beside the launcher; then what will be
    // renamed is flushed to disk, through a handle that waits out any program holding it
    // without sharing writing or deletion. What an earlier attempt did is not done again.
    // FALSE with the last error on failure; ERROR_DIRECTORY_NOT_SUPPORTED for a folder and
    // ERROR_BAD_EXE_FORMAT for what is not a complete program, which no retry changes.
    win32::BOOL prepare();
    // One attempt at renaming the prepared file onto the installed launcher, writing through
    // (which also puts a rename made just before in the same folder on disk). A copy's source,
    // the downloaded file, is deleted only once the copy stands in its place.
    win32::BOOL install();

    const std::u16string& copyName() const { return copy_; }

private:
    enum class Source { Undecided, NewVersion, Copy };
    enum class Volume { Unknown, Same, Other };

    win32::BOOL placeSource();
    const std::u16string& preparedFile() const;

    const std::u16string newFile_;
    const std::u16string currentFile_;
    const TransactionSystem& system_;
    const std::u16string copy_;
    bool checked_ = false;
    Source source_ = Source::Undecided;
    Volume volume_ = Volume::Unknown;
    bool holdsCopyName_ = false;  // a link or a copy of this run's stands at copy_
    bool ready_ = false;
};

// Opens file for writing and deletion, sharing everything, and flushes its data to disk. The
// open fails while another program holds the file without sharing writing or deletion, as a
// rename of it would.
win32::BOOL flushFile(const char16_t* file);

// Removes the copies that interrupted runs left beside target, "<name>.<digits>.partial" with
// the name compared as Windows compares names: never keep (the new version being installed,
// whatever its name), nor a copy whose updater still runs. FALSE, with the last error of the
// delete that failed, when one could not be removed (a scanner holds it, say).
win32::BOOL removeInterruptedCopies(const char16_t* target, const char16_t* keep);

}  // namespace veltrane::updater
