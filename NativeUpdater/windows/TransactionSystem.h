// The system calls of the replacement transaction, replaceable so that tests can script
// failures and make the one-second pauses return at once.
#pragma once

#include <functional>
#include <string>

#include "NativeUpdater/windows/InstallCopy.h"
#include "NativeUpdater/windows/ProgramImage.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/permissions.h"
#include "win32/sync.h"

namespace veltrane::updater {

// Whether file is the program of a process that runs: Windows (and the POSIX layer) let it be
// opened for deletion but refuse to open it for writing, with a sharing violation, whatever
// the opener shares. Such a file can be renamed, but neither replaced nor deleted. A holder
// that shares deletion but not writing looks alike.
bool isRunningProgram(const char16_t* file);

struct TransactionSystem {
    std::function<win32::BOOL(const char16_t*, const char16_t*, win32::DWORD)> moveFileEx = win32::MoveFileExW;
    std::function<win32::BOOL(const char16_t*)> deleteFile = win32::DeleteFileW;
    std::function<win32::DWORD(const char16_t*)> getFileAttributes = win32::GetFileAttributesW;
    std::function<win32::BOOL(const char16_t*, win32::DWORD)> setFileAttributes = win32::SetFileAttributesW;
    // (link, existing file)
    std::function<win32::BOOL(const char16_t*, const char16_t*)> createHardLink =
        [](const char16_t* link, const char16_t* existing) { return win32::CreateHardLinkW(link, existing, nullptr); };
    // (source, copy): the copy is made anew.
    std::function<win32::BOOL(const char16_t*, const char16_t*)> copyFile =
        [](const char16_t* source, const char16_t* copy) { return win32::CopyFileW(source, copy, win32::FALSE); };
    std::function<win32::BOOL(const char16_t*)> flushFile = updater::flushFile;
    std::function<win32::BOOL(const char16_t*, FileIdentity&)> identifyFile = updater::identifyFile;
    // (model, file)
    std::function<void(const char16_t*, const char16_t*)> takePermissions = win32::takePermissionsOf;
    std::function<bool(const char16_t*)> isRunningProgram = updater::isRunningProgram;
    std::function<win32::BOOL(const char16_t*)> checkProgram = updater::checkProgram;
    std::function<win32::BOOL(const char16_t*, const char16_t*)> removeInterruptedCopies =
        updater::removeInterruptedCopies;
    std::function<win32::DWORD()> getLastError = win32::GetLastError;
    std::function<void(win32::DWORD)> setLastError = win32::SetLastError;
    std::function<void(win32::DWORD)> sleep = win32::Sleep;
};

// What GetFileAttributesW's answer says stands at a path: a folder (or a link to one), or a
// file; neither where nothing could be found.
inline bool isFolder(win32::DWORD attributes) {
    return attributes != win32::INVALID_FILE_ATTRIBUTES && (attributes & win32::FILE_ATTRIBUTE_DIRECTORY) != 0;
}
inline bool isFile(win32::DWORD attributes) {
    return attributes != win32::INVALID_FILE_ATTRIBUTES && !isFolder(attributes);
}

// Whether a failed call met a file that another program holds for a while: worth waiting for.
inline bool isHeldByAnother(win32::DWORD error) {
    return error == win32::ERROR_SHARING_VIOLATION || error == win32::ERROR_LOCK_VIOLATION;
}

// Takes the read-only attribute off a file, and nothing else, so that it can be written,
// replaced or deleted: Windows refuses all three for a read-only file. Folders are left alone.
void clearReadOnly(const std::u16string& file, const TransactionSystem& system);

}  // namespace veltrane::updater
