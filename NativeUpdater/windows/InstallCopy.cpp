// The process id in the copy's name keeps updaters that run at once apart, and the fixed
// form lets a later run tell its leftovers from anything else in the folder. The name does not
// repeat the launcher's, so that it fits wherever the backup's name does.
#include "NativeUpdater/windows/InstallCopy.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "NativeUpdater/windows/TransactionSystem.h"
#include "veltrane/common/Utf.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/process.h"
#include "win32/scoped_handle.h"
#include "win32/strings.h"
#include "win32/sync.h"

namespace veltrane::updater {
namespace {

constexpr std::u16string_view kCopyPrefix = u"~nu";
constexpr std::u16string_view kEarlierCopySuffix = u".partial";
constexpr win32::DWORD kShareAll = win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE | win32::FILE_SHARE_DELETE;
constexpr win32::DWORD kInPlaceMove = win32::MOVEFILE_REPLACE_EXISTING | win32::MOVEFILE_WRITE_THROUGH;

// Where the name of a file starts in its path text.
std::size_t nameStart(std::u16string_view file) {
    const std::size_t separator = file.find_last_of(u"\\/");
    if (separator != std::u16string_view::npos) return separator + 1;
    return file.size() >= 2 && file[1] == u':' ? 2 : 0;
}

std::u16string copyNameFor(const std::u16string& target, win32::DWORD processId) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string digits;
    do {
        digits.insert(digits.begin(), kDigits[processId % 16]);
        processId /= 16;
    } while (processId != 0);
    return target.substr(0, nameStart(target)) + std::u16string(kCopyPrefix) + digits;
}

bool sameName(std::u16string_view a, std::u16string_view b) {
    return win32::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                       win32::TRUE) == win32::CSTR_EQUAL;
}

// The number that text spells in base 10 or 16 (either case), or nothing when it is empty,
// holds anything else or does not fit a process id.
std::optional<win32::DWORD> processIdIn(std::u16string_view text, unsigned base) {
    if (text.empty() || text.size() > (base == 16 ? 8u : 10u)) return std::nullopt;
    std::uint64_t id = 0;
    for (const char16_t c : text) {
        unsigned digit = base;
        if (c >= u'0' && c <= u'9') digit = static_cast<unsigned>(c - u'0');
        if (c >= u'A' && c <= u'F') digit = static_cast<unsigned>(c - u'A') + 10;
        if (c >= u'a' && c <= u'f') digit = static_cast<unsigned>(c - u'a') + 10;
        if (digit >= base) return std::nullopt;
        id = id * base + digit;
    }
    if (id > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<win32::DWORD>(id);
}

// The process id in a copy's name, "~nu<hex digits>" or an earlier version's
// "<installed name>.<digits>.partial", or nothing for any other name.
std::optional<win32::DWORD> copyProcessId(std::u16string_view name, std::u16string_view installedName) {
    if (name.size() > kCopyPrefix.size() && sameName(name.substr(0, kCopyPrefix.size()), kCopyPrefix))
        return processIdIn(name.substr(kCopyPrefix.size()), 16);
    if (name.size() <= installedName.size() + 1 + kEarlierCopySuffix.size()) return std::nullopt;
    if (!sameName(name.substr(0, installedName.size()), installedName) || name[installedName.size()] != u'.')
        return std::nullopt;
    if (!sameName(name.substr(name.size() - kEarlierCopySuffix.size()), kEarlierCopySuffix)) return std::nullopt;
    return processIdIn(name.substr(installedName.size() + 1,
                                   name.size() - installedName.size() - 1 - kEarlierCopySuffix.size()),
                       10);
}

// Whether the updater that made a copy is gone. This run's own id is one an earlier process
// had: this run has made no copy yet.
bool updaterHasEnded(win32::DWORD processId) {
    if (processId == win32::GetCurrentProcessId()) return true;
    const win32::KernelObjectHandle process(win32::OpenProcess(win32::SYNCHRONIZE, win32::FALSE, processId));
    if (!process.valid()) return win32::GetLastError() == win32::ERROR_INVALID_PARAMETER;
    return win32::WaitForSingleObject(process.get(), 0) == win32::WAIT_OBJECT_0;
}

// The full path text of file, for telling whether two texts name one file.
std::u16string fullPath(const char16_t* file) {
    std::u16string full(win32::MAX_PATH, u'\0');
    for (;;) {
        const win32::DWORD length =
            win32::GetFullPathNameW(file, static_cast<win32::DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return file;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// Whether a failed link or copy means the new version is not ready (missing or held), rather
// than anything about the launcher's folder or its volume.
bool isTheNewVersionsFailure(win32::DWORD error) {
    return error == win32::ERROR_FILE_NOT_FOUND || error == win32::ERROR_PATH_NOT_FOUND || isHeldByAnother(error);
}

}  // namespace

InstallSource::InstallSource(const std::u16string& newFile, const std::u16string& currentFile,
                             const std::u16string& backupFile, const TransactionSystem& system)
    : newFile_(newFile),
      currentFile_(currentFile),
      backupFile_(backupFile),
      system_(system),
      copy_(copyNameFor(currentFile, win32::GetCurrentProcessId())) {}

InstallSource::~InstallSource() {
    if (!holdsCopyName_) return;
    const win32::DWORD error = system_.getLastError();
    system_.deleteFile(copy_.c_str());
    system_.setLastError(error);
}

win32::BOOL InstallSource::prepare() {
    failure_ = Failure::NewVersion;
    if (!checked_) {
        const win32::DWORD attributes = system_.getFileAttributes(newFile_.c_str());
        if (attributes == win32::INVALID_FILE_ATTRIBUTES) return win32::FALSE;
        if (isFolder(attributes)) {
            system_.setLastError(win32::ERROR_DIRECTORY_NOT_SUPPORTED);
            return win32::FALSE;
        }
        // Renamed onto itself the launcher would be moved aside for good; at the backup's name
        // the new version would be overwritten by the backup.
        if (isInstalledLauncher()) {
            system_.setLastError(win32::ERROR_INVALID_PARAMETER);
            return failedIn(Failure::InstalledItself);
        }
        if (system_.checkProgram(newFile_.c_str()) == win32::FALSE) return win32::FALSE;
        // A link renamed into place would make the launcher a link into the download folder.
        if ((attributes & win32::FILE_ATTRIBUTE_REPARSE_POINT) != 0) placement_ = Placement::Copy;
        checked_ = true;
    }
    if (source_ == Source::Undecided && placeSource() == win32::FALSE) return win32::FALSE;
    if (!ready_) {
        // A read-only file cannot be opened to be flushed, and as the launcher it could not be
        // replaced by the next update.
        clearReadOnly(preparedFile(), system_);
        system_.takePermissions(currentFile_.c_str(), preparedFile().c_str());
        if (system_.flushFile(preparedFile().c_str()) == win32::FALSE)
            return source_ == Source::Copy ? failedIn(Failure::LaunchersFolder) : win32::FALSE;
        ready_ = true;
    }
    return win32::TRUE;
}

// By any name: a second spelling of the path, a link, or another name of the same file.
bool InstallSource::isInstalledLauncher() const {
    FileIdentity newVersion;
    if (system_.identifyFile(newFile_.c_str(), newVersion) == win32::FALSE) return false;
    for (const std::u16string* installed : {&currentFile_, &backupFile_}) {
        FileIdentity identity;
        if (system_.identifyFile(installed->c_str(), identity) != win32::FALSE && identity == newVersion) return true;
    }
    return false;
}

win32::BOOL InstallSource::failedIn(Failure failure) {
    failure_ = failure;
    return win32::FALSE;
}

// A link made beside the launcher, and removed again, tells the volume: only another volume
// refuses it with ERROR_NOT_SAME_DEVICE, which the system answers before it asks the file
// system, so a volume that keeps no links (FAT, exFAT) refuses it otherwise and the new
// version is renamed into place as it is. Elsewhere it is copied beside the launcher.
win32::BOOL InstallSource::placeSource() {
    if (holdsCopyName_) {
        // The probe of an earlier attempt, or a leftover under this run's own name: the copy
        // must never be written through a second name of the new version. A probe of a
        // read-only new version shares its attribute, and the launcher could not keep it.
        clearReadOnly(copy_, system_);
        if (system_.deleteFile(copy_.c_str()) == win32::FALSE) return failedIn(Failure::LaunchersFolder);
        holdsCopyName_ = false;
    }
    if (placement_ == Placement::Unknown) {
        if (system_.createHardLink(copy_.c_str(), newFile_.c_str()) != win32::FALSE) {
            holdsCopyName_ = true;
            placement_ = Placement::Rename;
            return placeSource();
        }
        const win32::DWORD error = system_.getLastError();
        if (error == win32::ERROR_ALREADY_EXISTS) {
            holdsCopyName_ = true;
            return placeSource();
        }
        if (isTheNewVersionsFailure(error)) return win32::FALSE;
        placement_ = error == win32::ERROR_NOT_SAME_DEVICE ? Placement::Copy : Placement::Rename;
    }
    if (placement_ == Placement::Rename) {
        source_ = Source::NewVersion;
        return win32::TRUE;
    }
    if (system_.copyFile(newFile_.c_str(), copy_.c_str()) == win32::FALSE) {
        // A copy that failed partway is removed, keeping the copy's error.
        const win32::DWORD copyError = system_.getLastError();
        system_.deleteFile(copy_.c_str());
        system_.setLastError(copyError);
        return isTheNewVersionsFailure(copyError) ? win32::FALSE : failedIn(Failure::LaunchersFolder);
    }
    holdsCopyName_ = true;
    source_ = Source::Copy;
    return win32::TRUE;
}

const std::u16string& InstallSource::preparedFile() const { return source_ == Source::Copy ? copy_ : newFile_; }

win32::BOOL InstallSource::install() {
    if (system_.moveFileEx(preparedFile().c_str(), currentFile_.c_str(), kInPlaceMove) == win32::FALSE)
        return win32::FALSE;
    if (source_ == Source::Copy) {
        holdsCopyName_ = false;
        // As with a move that copies, a source that cannot be deleted stays and the install
        // stands. A link's deletion takes the link only.
        system_.deleteFile(newFile_.c_str());
    }
    return win32::TRUE;
}

win32::BOOL identifyFile(const char16_t* file, FileIdentity& identity) {
    const win32::FileHandle handle(win32::CreateFileW(file, 0, kShareAll, nullptr, win32::OPEN_EXISTING,
                                                      win32::FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    win32::BY_HANDLE_FILE_INFORMATION information{};
    if (!handle.valid() || win32::GetFileInformationByHandle(handle.get(), &information) == win32::FALSE)
        return win32::FALSE;
    identity = FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    return win32::TRUE;
}

win32::BOOL flushFile(const char16_t* file) {
    const win32::FileHandle handle(win32::CreateFileW(file, win32::GENERIC_WRITE | win32::DELETE, kShareAll, nullptr,
                                                      win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr));
    return handle.valid() && win32::FlushFileBuffers(handle.get()) != win32::FALSE ? win32::TRUE : win32::FALSE;
}

win32::BOOL removeInterruptedCopies(const char16_t* target, const char16_t* keep) {
    const std::u16string_view text(target);
    const std::size_t start = nameStart(text);
    const std::u16string folder(text.substr(0, start));
    const std::u16string_view installedName = text.substr(start);
    const std::u16string kept = fullPath(keep);
    win32::WIN32_FIND_DATAW entry{};
    const win32::SearchHandle search(win32::FindFirstFileW((folder + u"*").c_str(), &entry));
    if (!search.valid()) return win32::TRUE;
    win32::BOOL removed = win32::TRUE;
    win32::DWORD error = win32::ERROR_SUCCESS;
    do {
        const std::u16string_view name(entry.cFileName);
        if ((entry.dwFileAttributes & win32::FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        const std::optional<win32::DWORD> processId = copyProcessId(name, installedName);
        if (!processId) continue;
        const std::u16string leftover = folder + std::u16string(name);
        if (sameName(fullPath(leftover.c_str()), kept) || !updaterHasEnded(*processId)) continue;
        win32::SetFileAttributesW(leftover.c_str(), win32::FILE_ATTRIBUTE_NORMAL);
        if (win32::DeleteFileW(leftover.c_str()) == win32::FALSE && win32::GetLastError() != win32::ERROR_FILE_NOT_FOUND) {
            removed = win32::FALSE;
            error = win32::GetLastError();
        }
    } while (win32::FindNextFileW(search.get(), &entry) != win32::FALSE);
    win32::SetLastError(error);
    return removed;
}

}  // namespace veltrane::updater
