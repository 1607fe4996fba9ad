// The process id in the copy's name keeps updaters that run at once apart, and the fixed
// form lets a later run tell its leftovers from anything else in the folder.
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

constexpr std::u16string_view kCopySuffix = u".partial";
constexpr win32::DWORD kShareAll = win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE | win32::FILE_SHARE_DELETE;
constexpr win32::DWORD kInPlaceMove = win32::MOVEFILE_REPLACE_EXISTING | win32::MOVEFILE_WRITE_THROUGH;

// Where the name of a file starts in its path text.
std::size_t nameStart(std::u16string_view file) {
    const std::size_t separator = file.find_last_of(u"\\/");
    if (separator != std::u16string_view::npos) return separator + 1;
    return file.size() >= 2 && file[1] == u':' ? 2 : 0;
}

std::u16string copyNameFor(const std::u16string& target, win32::DWORD processId) {
    return target + u"." + to_utf16(std::to_string(processId)) + std::u16string(kCopySuffix);
}

bool sameName(std::u16string_view a, std::u16string_view b) {
    return win32::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                       win32::TRUE) == win32::CSTR_EQUAL;
}

// The process id in "<installed name>.<digits>.partial", or nothing for any other name.
std::optional<win32::DWORD> copyProcessId(std::u16string_view name, std::u16string_view installedName) {
    if (name.size() <= installedName.size() + 1 + kCopySuffix.size()) return std::nullopt;
    if (!sameName(name.substr(0, installedName.size()), installedName) || name[installedName.size()] != u'.')
        return std::nullopt;
    if (!sameName(name.substr(name.size() - kCopySuffix.size()), kCopySuffix)) return std::nullopt;
    const std::u16string_view number =
        name.substr(installedName.size() + 1, name.size() - installedName.size() - 1 - kCopySuffix.size());
    if (number.size() > 10) return std::nullopt;
    std::uint64_t id = 0;
    for (const char16_t digit : number) {
        if (digit < u'0' || digit > u'9') return std::nullopt;
        id = id * 10 + static_cast<std::uint64_t>(digit - u'0');
    }
    if (id > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<win32::DWORD>(id);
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

// Whether a failed link means the new version is not ready (missing or held), rather than
// that it cannot be linked from here (another volume, a file system without links).
bool linkFailureIsTheFiles(win32::DWORD error) {
    return error == win32::ERROR_FILE_NOT_FOUND || error == win32::ERROR_PATH_NOT_FOUND ||
           error == win32::ERROR_SHARING_VIOLATION;
}

}  // namespace

InstallSource::InstallSource(const std::u16string& newFile, const std::u16string& currentFile,
                             const TransactionSystem& system)
    : newFile_(newFile),
      currentFile_(currentFile),
      system_(system),
      copy_(copyNameFor(currentFile, win32::GetCurrentProcessId())) {}

InstallSource::~InstallSource() {
    if (!holdsCopyName_) return;
    const win32::DWORD error = system_.getLastError();
    system_.deleteFile(copy_.c_str());
    system_.setLastError(error);
}

win32::BOOL InstallSource::prepare() {
    if (!checked_) {
        const win32::DWORD attributes = system_.getFileAttributes(newFile_.c_str());
        if (attributes == win32::INVALID_FILE_ATTRIBUTES) return win32::FALSE;
        if (isFolder(attributes)) {
            system_.setLastError(win32::ERROR_DIRECTORY_NOT_SUPPORTED);
            return win32::FALSE;
        }
        if (system_.checkProgram(newFile_.c_str()) == win32::FALSE) return win32::FALSE;
        system_.removeInterruptedCopies(currentFile_.c_str(), newFile_.c_str());
        checked_ = true;
    }
    if (source_ == Source::Undecided && placeSource() == win32::FALSE) return win32::FALSE;
    if (!ready_) {
        // A read-only file cannot be opened to be flushed, and as the launcher it could not be
        // replaced by the next update.
        clearReadOnly(preparedFile(), system_);
        if (system_.flushFile(preparedFile().c_str()) == win32::FALSE) return win32::FALSE;
        ready_ = true;
    }
    return win32::TRUE;
}

// A link can be made only on one volume: made and removed again, it tells that the new
// version can be renamed into place as it is. Elsewhere it is copied beside the launcher.
win32::BOOL InstallSource::placeSource() {
    if (holdsCopyName_) {
        // The probe of an earlier attempt, or a leftover under this run's own name: the copy
        // must never be written through a second name of the new version. A probe of a
        // read-only new version shares its attribute, and the launcher could not keep it.
        clearReadOnly(copy_, system_);
        if (system_.deleteFile(copy_.c_str()) == win32::FALSE) return win32::FALSE;
        holdsCopyName_ = false;
    }
    if (volume_ == Volume::Unknown) {
        if (system_.createHardLink(copy_.c_str(), newFile_.c_str()) != win32::FALSE) {
            holdsCopyName_ = true;
            volume_ = Volume::Same;
            return placeSource();
        }
        const win32::DWORD error = system_.getLastError();
        if (error == win32::ERROR_ALREADY_EXISTS) {
            holdsCopyName_ = true;
            return placeSource();
        }
        if (linkFailureIsTheFiles(error)) return win32::FALSE;
        volume_ = Volume::Other;
    }
    if (volume_ == Volume::Same) {
        source_ = Source::NewVersion;
        return win32::TRUE;
    }
    if (system_.copyFile(newFile_.c_str(), copy_.c_str()) == win32::FALSE) {
        // A copy that failed partway is removed, keeping the copy's error.
        const win32::DWORD copyError = system_.getLastError();
        system_.deleteFile(copy_.c_str());
        system_.setLastError(copyError);
        return win32::FALSE;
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
        // As with a move that copies, a source that cannot be deleted stays and the install stands.
        system_.deleteFile(newFile_.c_str());
    }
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
