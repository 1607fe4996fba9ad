// FindFirstFileW / FindNextFileW / FindClose over the pattern "folder\*": every entry of the
// folder, "." and ".." included except at the root, where Windows has none.
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "veltrane/common/Utf.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/file_information.h"
#include "win32/posix/kernel_object.h"
#include "win32/posix/path_mapping.h"

namespace win32 {
namespace {

class FileSearch final : public posix::KernelObject {
public:
    FileSearch(DIR* folder, bool isRoot) : folder_(folder), isRoot_(isRoot) {}
    ~FileSearch() override { ::closedir(folder_); }

    // Fills findData with the next entry. At the end the last error is ERROR_NO_MORE_FILES.
    bool next(WIN32_FIND_DATAW& findData) {
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(folder_);
            if (entry == nullptr) {
                return posix::failWith(errno == 0 ? ERROR_NO_MORE_FILES : posix::windowsErrorFromErrno(errno), false);
            }
            const bool isDotEntry = std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
            if (isRoot_ && isDotEntry) continue;
            // An entry removed since the folder was read is no longer there to report.
            const std::optional<posix::FileInformation> information =
                posix::queryFileInformation(::dirfd(folder_), entry->d_name);
            if (!information) continue;
            fill(findData, *information, entry->d_name);
            return true;
        }
    }

private:
    static void fill(WIN32_FIND_DATAW& findData, const posix::FileInformation& information, const char* name) {
        findData = WIN32_FIND_DATAW{};
        findData.dwFileAttributes = information.attributes;
        findData.ftCreationTime = information.creationTime;
        findData.ftLastAccessTime = information.lastAccessTime;
        findData.ftLastWriteTime = information.lastWriteTime;
        findData.nFileSizeHigh = static_cast<DWORD>(information.size >> 32);
        findData.nFileSizeLow = static_cast<DWORD>(information.size);
        // Windows gives a reparse point's tag here.
        if ((information.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) findData.dwReserved0 = IO_REPARSE_TAG_SYMLINK;
        const std::u16string wide = veltrane::to_utf16(name);
        const std::size_t length = std::min<std::size_t>(wide.size(), MAX_PATH - 1);
        std::copy_n(wide.begin(), length, findData.cFileName);
    }

    DIR* folder_;
    bool isRoot_;
};

// The folder text of a pattern "folder\*" (also "*" and "Z:*"), or nullopt for another one.
std::optional<std::u16string> folderOfPattern(std::u16string_view pattern) {
    if (pattern.empty() || pattern.back() != u'*') return std::nullopt;
    std::u16string_view folder = pattern.substr(0, pattern.size() - 1);
    if (folder.empty()) return u".";
    const char16_t last = folder.back();
    if (last == u':') return std::u16string(folder);
    if (last != u'\\' && last != u'/') return std::nullopt;
    // "\*" lists the root; elsewhere the separator goes, so that a file fails as a file.
    if (folder.size() > 1 && folder[folder.size() - 2] != u':') folder.remove_suffix(1);
    return std::u16string(folder);
}

}  // namespace

HANDLE FindFirstFileW(const char16_t* fileName, WIN32_FIND_DATAW* findData) {
    if (fileName == nullptr || findData == nullptr) {
        return posix::failWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    const std::optional<std::u16string> folderText = folderOfPattern(fileName);
    if (!folderText) return posix::failWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    const std::optional<std::string> folder = posix::toPosixPathOrSetLastError(folderText->c_str());
    if (!folder) return INVALID_HANDLE_VALUE;
    DIR* opened = ::opendir(folder->c_str());
    if (opened == nullptr) {
        // The folder is on the way to the names searched for.
        const DWORD error = posix::windowsErrorForFolder(errno, *folder);
        return posix::failWith(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error, INVALID_HANDLE_VALUE);
    }
    auto search = std::make_unique<FileSearch>(opened, *folder == "/");
    if (!search->next(*findData)) {
        // An empty root: Windows finds no file.
        if (GetLastError() == ERROR_NO_MORE_FILES) SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return posix::toHandle(search.release());
}

BOOL FindNextFileW(HANDLE findFile, WIN32_FIND_DATAW* findData) {
    auto* search = posix::fromHandle<FileSearch>(findFile);
    if (search == nullptr) return posix::failWith(ERROR_INVALID_HANDLE);
    if (findData == nullptr) return posix::failWith(ERROR_INVALID_PARAMETER);
    return search->next(*findData) ? TRUE : FALSE;
}

BOOL FindClose(HANDLE findFile) {
    FileSearch* search = posix::fromHandle<FileSearch>(findFile);
    if (search == nullptr) return posix::failWith(ERROR_INVALID_HANDLE);
    delete search;
    return TRUE;
}

}  // namespace win32
