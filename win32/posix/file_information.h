// What Windows reports about a file system entry, from its POSIX status.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>

#include "win32/files.h"

namespace win32::posix {

struct FileInformation {
    DWORD attributes;
    FILETIME creationTime;
    FILETIME lastAccessTime;
    FILETIME lastWriteTime;
    std::uint64_t size;
};

// The entry name in folderFd (AT_FDCWD for a path) as Windows sees it, without following a
// link: a link is a reparse point, a folder one when its target is a folder, with size 0.
// Sizes are those of files; folders have none. POSIX keeps no creation time; the change
// time stands in for it. On failure errno is left set and nullopt returned.
std::optional<FileInformation> queryFileInformation(int folderFd, const char* name);

// The 100-ns ticks since 1601-01-01 UTC of a POSIX time.
FILETIME toFileTime(const struct timespec& time);

}  // namespace win32::posix
