// The one interface through which the program touches files and folders by path.
//
// Every operation reports through its result and the error code passed last, and never
// throws. A body of this class reports not_supported (129, portable) with a neutral result
// and touches nothing; a platform overrides what it can do. copy_file, create_directories
// and remove_if_exists are built from the other operations and serve every platform.
// Relative paths are relative to the process's current directory.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "filesystem/base_directory.h"
#include "filesystem/error_code.h"
#include "filesystem/file_handle.h"
#include "filesystem/file_status.h"
#include "filesystem/path.h"

namespace veltrane::filesystem {

// 100-nanosecond ticks since 1970-01-01 00:00:00 UTC.
using file_time_type =
    std::chrono::time_point<std::chrono::system_clock,
                            std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>;

// file_size's answer on failure.
constexpr std::size_t kUnknownFileSize = static_cast<std::size_t>(-1);

class base_filesystem {
public:
    virtual ~base_filesystem() = default;

    virtual bool exists(const path& p, error_code& ec);
    // Follows links.
    virtual file_status status(const path& p, error_code& ec);
    // Of the path itself, not following a link.
    virtual file_status symlink_status(const path& p, error_code& ec);
    // kUnknownFileSize on failure.
    virtual std::size_t file_size(const path& p, error_code& ec);
    // The target of a link, one level.
    virtual path read_symlink(const path& p, error_code& ec);
    virtual bool reserved_unary_operation(const path& p, error_code& ec);
    // Always a listing on platforms that list; a failure shows in ec and at_end().
    virtual std::unique_ptr<base_directory> open_directory(const path& p, error_code& ec);
    virtual path temp_directory_path(error_code& ec);
    virtual path current_path(error_code& ec);
    virtual bool set_current_path(const path& p, error_code& ec);
    virtual path absolute(const path& p, error_code& ec);
    // An existing object of that name counts as success.
    virtual bool create_directory(const path& p, error_code& ec);
    // Only an empty directory; nothing at the path counts as success.
    virtual bool remove_directory(const path& p, error_code& ec);
    // Replaces an existing target.
    virtual bool rename(const path& from, const path& to, error_code& ec);
    virtual bool reserved_pair_operation_1(const path& a, const path& b, error_code& ec);
    // Bytes only, through "<to>.tmp" renamed over to; options is not consulted. Never leaves
    // a partial target under to's name, and tries to remove the temporary on failure.
    virtual bool copy_file(const path& from, const path& to, std::uint32_t options,
                           error_code& ec);
    virtual bool reserved_pair_operation_2(const path& a, const path& b, error_code& ec);
    // 1970-01-01 on failure.
    virtual file_time_type last_write_time(const path& p, error_code& ec);
    // mode in fopen syntax, such as "rb". The stream stays open until close_file.
    virtual file_handle open_file(const path& p, const char* mode, error_code& ec);
    virtual bool close_file(file_handle& handle, error_code& ec);
    // buffer ends up holding what was read, up to count bytes; empty at the end of the file.
    virtual bool read(file_handle& handle, std::string& buffer, std::size_t count,
                      error_code& ec);
    virtual bool write(file_handle& handle, const void* data, std::size_t count,
                       error_code& ec);
    virtual bool remove_file(const path& p, error_code& ec);

    // Makes sure a directory exists at p, creating the missing folders outside-in. Fails with
    // not a directory (20, portable) when something else is in the way and with no such file
    // or directory (2, portable) when the root itself does not exist. Folders created before
    // a failure stay.
    bool create_directories(const path& p, error_code& ec);
    // Removes the file at p if anything is there; nothing there is success.
    bool remove_if_exists(const path& p, error_code& ec);
};

}  // namespace veltrane::filesystem
