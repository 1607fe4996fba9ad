// GetFileAttributesW and GetFileAttributesExW report the entry itself, a link not followed.
#include <fcntl.h>

#include <cerrno>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/file_information.h"
#include "win32/posix/path_mapping.h"

namespace win32 {
namespace {

std::optional<posix::FileInformation> informationOrSetLastError(const char16_t* fileName) {
    const std::optional<std::string> path = posix::toPosixPathOrSetLastError(fileName);
    if (!path) return std::nullopt;
    std::optional<posix::FileInformation> information = posix::queryFileInformation(AT_FDCWD, path->c_str());
    if (!information) posix::setLastErrorFromErrno(errno, *path);
    return information;
}

}  // namespace

DWORD GetFileAttributesW(const char16_t* fileName) {
    const std::optional<posix::FileInformation> information = informationOrSetLastError(fileName);
    return information ? information->attributes : INVALID_FILE_ATTRIBUTES;
}

BOOL GetFileAttributesExW(const char16_t* fileName, GET_FILEEX_INFO_LEVELS infoLevel, void* fileInformation) {
    if (infoLevel != GetFileExInfoStandard || fileInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::optional<posix::FileInformation> information = informationOrSetLastError(fileName);
    if (!information) return FALSE;
    auto& data = *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(fileInformation);
    data.dwFileAttributes = information->attributes;
    data.ftCreationTime = information->creationTime;
    data.ftLastAccessTime = information->lastAccessTime;
    data.ftLastWriteTime = information->lastWriteTime;
    data.nFileSizeHigh = static_cast<DWORD>(information->size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(information->size);
    return TRUE;
}

}  // namespace win32
