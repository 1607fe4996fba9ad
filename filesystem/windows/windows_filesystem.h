// The Windows implementation of the filesystem interface.
//
// Each operation turns its path into Win32 text (to_wide_path), makes one or a few Win32 or
// runtime calls and maps the outcome onto its result and error code: Win32 failures carry
// GetLastError() in the operating-system category, runtime failures errno in the portable
// one. A path whose names are not valid UTF-8 fails every operation with invalid argument
// (22, portable) and the neutral result. The three reserved operations and copy_file keep
// the shared bodies. read_symlink lives in reparse_point.cpp, open_directory in
// windows_directory.cpp.
#pragma once

#include "filesystem/base_filesystem.h"

namespace veltrane::filesystem {

class windows_filesystem : public base_filesystem {
public:
    // False when nothing is at p, leaving ec as it was passed.
    bool exists(const path& p, error_code& ec) override;
    // {none} with ec cleared when nothing is there, also behind a link whose target is gone.
    file_status status(const path& p, error_code& ec) override;
    file_status symlink_status(const path& p, error_code& ec) override;
    std::size_t file_size(const path& p, error_code& ec) override;
    // The target as Win32 text makes it; a relative target stays relative. Writes the target
    // as Windows stores it to standard error. not_supported for other reparse points and for
    // targets without a Win32 form; invalid argument for a malformed reparse buffer.
    path read_symlink(const path& p, error_code& ec) override;
    std::unique_ptr<base_directory> open_directory(const path& p, error_code& ec) override;
    // Never fails: "C:\TEMP" when Windows cannot say.
    path temp_directory_path(error_code& ec) override;
    path current_path(error_code& ec) override;
    bool set_current_path(const path& p, error_code& ec) override;
    // Lexical, however long the full path is.
    path absolute(const path& p, error_code& ec) override;
    bool create_directory(const path& p, error_code& ec) override;
    bool remove_directory(const path& p, error_code& ec) override;
    // Within one volume, flushed to disk before it returns.
    bool rename(const path& from, const path& to, error_code& ec) override;
    // ec untouched on success.
    file_time_type last_write_time(const path& p, error_code& ec) override;
    // No sharing restriction. A missing file whose text is 260 units or longer reports file
    // name too long (38, portable).
    file_handle open_file(const path& p, const char* mode, error_code& ec) override;
    // An empty handle is success with ec untouched. The handle is emptied even when fclose
    // fails, since the runtime has released the stream by then.
    bool close_file(file_handle& handle, error_code& ec) override;
    // ec untouched on success.
    bool read(file_handle& handle, std::string& buffer, std::size_t count,
              error_code& ec) override;
    // ec untouched on success.
    bool write(file_handle& handle, const void* data, std::size_t count,
               error_code& ec) override;
    bool remove_file(const path& p, error_code& ec) override;
};

}  // namespace veltrane::filesystem
