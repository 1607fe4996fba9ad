// What a path names, as the status queries report it.
#pragma once

#include <cstdint>

namespace veltrane::filesystem {

enum class file_type : std::int8_t {
    // Nothing at the path. Accepted wherever types are read; the Windows queries report none.
    not_found = -1,
    none = 0,
    // Anything that exists and is not a directory.
    regular = 1,
    directory = 2,
    // A symbolic link or mount point, seen without following it.
    symlink = 3,
    // A reparse point of another kind, seen without following it.
    unknown = 8,
    // The query failed; the error code says why.
    status_error = 9,
};

// Permissions are neither read nor reported.
constexpr std::uint32_t kUnknownPermissions = 0xFFFF;

struct file_status {
    file_type type;
    std::uint32_t permissions;
};

}  // namespace veltrane::filesystem
