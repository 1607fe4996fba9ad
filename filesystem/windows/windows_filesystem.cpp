// windows_filesystem: each operation as one or a few Win32 or runtime calls.
#include "filesystem/windows/windows_filesystem.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>

#include "filesystem/error_code.h"
#include "filesystem/known_folders.h"
#include "filesystem/windows/reparse_point.h"
#include "filesystem/windows/win32_path.h"
#include "win32/api.h"
#include "win32/scoped_handle.h"

namespace veltrane::filesystem {
namespace {

// Carries out path and stream operations through Win32 and runtime calls, reporting by result and
// ec. Path operations first convert to UTF-16 and stop there on ill-formed text; after a failed
// Win32 call the thread's last error is read before another call can replace it. The status
// queries share failed_status, which separates an absent object from a failed query, and
// remove_directory builds on symlink_status. open_file yields the file_handle that read and write
// use and close_file empties; open_file and write retry a bounded number of times, guided by
// errno.
constexpr win32::DWORD kShareAll =
    win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE | win32::FILE_SHARE_DELETE;
// 11,644,473,600 seconds lie between the FILETIME epoch and 1970, here times 1,000,000.
constexpr std::uint64_t kMicrosecondsFrom1601To1970 = 11644473600000000ULL;
constexpr file_status kStatusError{file_type::status_error, kUnknownPermissions};

void set_last_error(error_code& ec) { ec = make_os_error(win32::GetLastError()); }

// Errors that mean nothing is at the path rather than that the query failed.
bool is_not_found(win32::DWORD error) {
    switch (error) {
        case win32::ERROR_FILE_NOT_FOUND:
        case win32::ERROR_PATH_NOT_FOUND:
        case win32::ERROR_INVALID_DRIVE:
        case win32::ERROR_NOT_READY:
        case win32::ERROR_BAD_NETPATH:
        // A name the system cannot accept cannot belong to an existing object, so these last
        // errors also count as absence.
        case win32::ERROR_INVALID_PARAMETER:
        case win32::ERROR_INVALID_NAME:
        case win32::ERROR_BAD_PATHNAME:
            return true;
        default:
            return false;
    }
}

// The status to report after a failed attributes query or open.
file_status failed_status(error_code& ec) {
    const win32::DWORD error = win32::GetLastError();
    if (is_not_found(error)) {
        clear(ec);
        return {file_type::none, kUnknownPermissions};
    }
    ec = make_os_error(error);
    return kStatusError;
}

// Tells only directories from everything else, so callers have to deal with a reparse point before
// they come here.
file_status status_of(win32::DWORD attributes) {
    const bool directory = (attributes & win32::FILE_ATTRIBUTE_DIRECTORY) != 0;
    return {directory ? file_type::directory : file_type::regular, kUnknownPermissions};
}

bool is_reparse_point(win32::DWORD attributes) {
    return (attributes & win32::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// How often a runtime call that failed with a retry error is tried again before its error is
// reported: a few interruptions are worth outlasting, a call that never gets through is not.
constexpr int kRuntimeRetries = 100;

// Runtime failures worth trying again.
bool is_retry_errno(int error) {
    return error == static_cast<int>(portable_error::interrupted) ||
           error == static_cast<int>(portable_error::try_again) ||
           error == static_cast<int>(portable_error::operation_would_block);
}

// errno of a failed runtime call; a call that failed without saying why counts as an
// input/output error, so that a failure never reads as success.
error_code runtime_error(int error) {
    return error != 0 ? make_portable_error(error) : make_portable_error(portable_error::io_error);
}

}  // namespace

bool windows_filesystem::exists(const path& p, error_code& ec) {
    const std::optional<std::u16string> text = to_wide_path(p, ec);
    if (!text) return false;
    if (win32::GetFileAttributesW(text->c_str()) != win32::INVALID_FILE_ATTRIBUTES) {
        clear(ec);
        return true;
    }
    const win32::DWORD error = win32::GetLastError();
    // Only these two errors mean absence here, fewer than in is_not_found: a drive that is not
    // ready sets ec, while status() reports it as none with ec cleared.
    if (error != win32::ERROR_FILE_NOT_FOUND && error != win32::ERROR_PATH_NOT_FOUND)
        ec = make_os_error(error);
    return false;
}

file_status windows_filesystem::status(const path& p, error_code& ec) {
    const std::optional<std::u16string> text = to_wide_path(p, ec);
    if (!text) return kStatusError;
    const win32::DWORD attributes = win32::GetFileAttributesW(text->c_str());
    if (attributes == win32::INVALID_FILE_ATTRIBUTES) return failed_status(ec);
    // GetFileAttributesW describes the link itself and succeeds even when its target is gone,
    // hence the extra open. It asks for no access rights, and FILE_FLAG_BACKUP_SEMANTICS is needed
    // for a target that is a directory.
    if (is_reparse_point(attributes)) {
        // Opening follows the link: can its target be reached?
        const win32::FileHandle target(win32::CreateFileW(text->c_str(), 0, kShareAll, nullptr,
                                                      win32::OPEN_EXISTING,
                                                      win32::FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        // A vanished target becomes none with ec cleared; another error, such as denied access,
        // becomes status_error.
        if (!target.valid()) return failed_status(ec);
    }
    clear(ec);
    // These are still the attributes read from the path itself, so for a link its own directory
    // bit decides the type.
    return status_of(attributes);
}

file_status windows_filesystem::symlink_status(const path& p, error_code& ec) {
    const std::optional<std::u16string> text = to_wide_path(p, ec);
    if (!text) return kStatusError;
    const win32::DWORD attributes = win32::GetFileAttributesW(text->c_str());
    if (attributes == win32::INVALID_FILE_ATTRIBUTES) return failed_status(ec);
    clear(ec);
    if (is_reparse_point(attributes)) {
        // A failure inside this check only makes the answer false, so the type becomes unknown
        // while ec stays cleared.
        const bool link = is_link_or_mount_point(*text);
        return {link ? file_type::symlink : file_type::unknown, kUnknownPermissions};
    }
    return status_of(attributes);
}

std::size_t windows_filesystem::file_size(const path& p, error_code& ec) {
    const std::optional<std::u16string> text = to_wide_path(p, ec);
    if (!text) return kUnknownFileSize;
    // The size comes from an open handle, so read access is required. Without
    // FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened this way and ends in the error
    // branch.
    const win32::FileHandle file(win32::CreateFileW(
        text->c_str(), win32::GENERIC_READ, win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE,
        nullptr, win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        set_last_error(ec);
        return kUnknownFileSize;
    }
    win32::LARGE_INTEGER size{};
    if (!win32::GetFileSizeEx(file.get(), &size)) {
        set_last_error(ec);
        return kUnknownFileSize;
    }
    // A size the size type cannot hold (4 GiB or more on a 32-bit build) is not reported cut.
    if (static_cast<std::uint64_t>(size.QuadPart) > std::numeric_limits<std::size_t>::max()) {
        ec = make_portable_error(portable_error::value_too_large);
        return kUnknownFileSize;
    }
    clear(ec);
    return static_cast<std::size_t>(size.QuadPart);
}

path windows_filesystem::temp_directory_path(error_code& ec) {
    return system_temp_directory(ec);
}

path windows_filesystem::current_path(error_code& ec) {
    // The first call has no buffer and only asks for the length. For "C:\a" it returns 5,
    // terminator included; the second call fills 5 units and returns 4, which ends the loop. If
    // the directory changes to a longer one in between, another round follows.
    const std::optional<std::u16string> text =
        read_win32_text(0, [](win32::DWORD length, char16_t* buffer) {
            return win32::GetCurrentDirectoryW(length, buffer);
        });
    if (!text) {
        set_last_error(ec);
        return path();
    }
    return from_wide_path(*text, ec);
}

bool windows_filesystem::set_current_path(const path& p, error_code& ec) {
    const std::optional<std::u16string> text = to_wide_path(p, ec);
    if (!text) return false;
    // The current directory belongs to the whole process, so this changes how relative paths
    // resolve in every thread.
    if (!win32::SetCurrentDirectoryW(text->c_str())) {
        set_last_error(ec);
        return false;
    }
    clear(ec);
    return true;
}

path windows_filesystem::absolute(const path& p, error_code& ec) {
    const std::optional<std::u16string> text = to_wide_path(p, ec);
    if (!text) return path();
    // Most paths fit the first buffer of MAX_PATH units. A full path of 300 units makes the first
    // call return 301, and a second call with that much room returns 300.
    const std::optional<std::u16string> full =
        read_win32_text(win32::MAX_PATH, [&](win32::DWORD length, char16_t* buffer) {
            return win32::GetFullPathNameW(text->c_str(), length, buffer, nullptr);
        });
    if (!full) {
        set_last_error(ec);
        return path();
    }
    return from_wide_path(*full, ec);
}

bool windows_filesystem::create_directory(const path& p, error_code& ec) {
    const std::optional<std::u16string> text = to_wide_path(p, ec);
    if (!text) return false;
    // A directory that is already there counts as success, so losing a race against another
    // creator is no failure.
    if (!win32::CreateDirectoryW(text->c_str(), nullptr) &&
        win32::GetLastError() != win32::ERROR_ALREADY_EXISTS) {
        set_last_error(ec);
        return false;
    }
    clear(ec);
    return true;
}

bool windows_filesystem::remove_directory(const path& p, error_code& ec) {
    const std::optional<std::u16string> text = to_wide_path(p, ec);
    if (!text) return false;
    // The lookup does not follow links, so a link with a missing target is still found and
    // removed, where status() would report none. For none, ec has already been cleared. A
    // status_error falls through, and RemoveDirectoryW then decides the result and ec.
    const file_type type = symlink_status(p, ec).type;
    if (type == file_type::none || type == file_type::not_found) return true;
    if (!win32::RemoveDirectoryW(text->c_str())) {
        set_last_error(ec);
        return false;
    }
    clear(ec);
    return true;
}

bool windows_filesystem::rename(const path& from, const path& to, error_code& ec) {
    const std::optional<std::u16string> from_text = to_wide_path(from, ec);
    if (!from_text) return false;
    const std::optional<std::u16string> to_text = to_wide_path(to, ec);
    if (!to_text) return false;
    // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails instead of turning into
    // a copy and a delete. An existing file at the destination is replaced.
    if (!win32::MoveFileExW(from_text->c_str(), to_text->c_str(),
                            win32::MOVEFILE_REPLACE_EXISTING | win32::MOVEFILE_WRITE_THROUGH)) {
        set_last_error(ec);
        return false;
    }
    clear(ec);
    return true;
}

file_time_type windows_filesystem::last_write_time(const path& p, error_code& ec) {
    const std::optional<std::u16string> text = to_wide_path(p, ec);
    if (!text) return file_time_type();
    win32::WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!win32::GetFileAttributesExW(text->c_str(), win32::GetFileExInfoStandard, &data)) {
        set_last_error(ec);
        return file_time_type();
    }
    // FILETIME ticks last 100 ns, ten to the microsecond. The division drops the remainder: 25
    // ticks after 1970 become 2 microseconds and are returned as 20 ticks.
    const std::uint64_t ticks_since_1601 = win32::fileTimeTicks(data.ftLastWriteTime);
    // Whole microseconds, in wrapping unsigned arithmetic: a time before 1970 comes out as
    // the two's complement of its negative count.
    const std::uint64_t microseconds = ticks_since_1601 / 10 - kMicrosecondsFrom1601To1970;
    // One microsecond before 1970 is 2^64 - 1 at this point; times 10 it wraps to 2^64 - 10, which
    // reads as -10 once signed.
    return file_time_type(file_time_type::duration(static_cast<std::int64_t>(microseconds * 10)));
}

file_handle windows_filesystem::open_file(const path& p, const char* mode, error_code& ec) {
    const std::optional<std::u16string> text = to_wide_path(p, ec);
    if (!text) return file_handle();
    const std::optional<std::u16string> wide_mode = to_wide_text(mode, ec);
    if (!wide_mode) return file_handle();
    int error = 0;
    int retries = 0;
    do {
        // Cleared before each attempt, so that a value left by an earlier call cannot be taken for
        // the reason of this failure. With the retries there are at most 101 attempts.
        errno = 0;
        if (std::FILE* stream = win32::_wfopen(text->c_str(), wide_mode->c_str())) {
            clear(ec);
            return file_handle{stream};
        }
        error = errno;
    } while (is_retry_errno(error) && retries++ < kRuntimeRetries);
    // MAX_PATH, 260, includes the terminator: text of 259 units still fits, and 260 is the first
    // length reported as too long.
    if (error == static_cast<int>(portable_error::no_such_file_or_directory) &&
        text->size() >= win32::MAX_PATH)
        ec = make_portable_error(portable_error::filename_too_long);
    else
        ec = runtime_error(error);
    return file_handle();
}

bool windows_filesystem::close_file(file_handle& handle, error_code& ec) {
    if (handle.empty()) return true;
    errno = 0;
    // Emptying the handle in the same step turns a second close_file into a successful no-op
    // instead of a second fclose on a released stream.
    const int result = win32::fclose(std::exchange(handle.stream, nullptr));
    const int error = errno;
    if (result != 0) {
        ec = runtime_error(error);
        return false;
    }
    clear(ec);
    return true;
}

bool windows_filesystem::read(file_handle& handle, std::string& buffer, std::size_t count,
                              error_code& ec) {
    // fread writes straight into the string, so it needs its full size first. Only success trims
    // it to the bytes read; after a failure its length says nothing about the data.
    buffer.resize(count);
    if (handle.empty()) {
        ec = make_portable_error(portable_error::invalid_argument);
        return false;
    }
    std::size_t total = 0;
    bool end_of_file = false;
    while (!end_of_file && total < count) {
        const std::size_t wanted = count - total;
        const std::size_t got = win32::fread(&buffer[total], 1, wanted, handle.stream);
        total += got;
        // A short count at the end of the file is success: asking for 10 bytes when 4 remain
        // returns true with 4, and the next read returns true with an empty buffer.
        if (got < wanted) {
            end_of_file = win32::feof(handle.stream) != 0;
            // No progress short of the end is a failure even when the runtime flags none, as
            // msvcrt does not for a stream opened only for writing; retrying would never end.
            if (win32::ferror(handle.stream) != 0 || (got == 0 && !end_of_file)) {
                ec = make_portable_error(portable_error::io_error);
                return false;
            }
        }
    }
    buffer.resize(total);
    return true;
}

bool windows_filesystem::write(file_handle& handle, const void* data, std::size_t count,
                               error_code& ec) {
    // Tested before the handle, so writing nothing succeeds even on an empty handle, and data is
    // not touched.
    if (count == 0) return true;
    if (handle.empty()) {
        ec = make_portable_error(portable_error::invalid_argument);
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t written = 0;
    int retries = 0;
    while (written < count) {
        const std::size_t wanted = count - written;
        errno = 0;
        const std::size_t wrote = win32::fwrite(bytes + written, 1, wanted, handle.stream);
        const int error = errno;
        // Only a short write with a retry error uses up a retry, and the count covers the whole
        // call: 100 are tolerated, the next one fails. A short write that leaves errno at 0 fails
        // at once as an input/output error.
        if (wrote < wanted && (!is_retry_errno(error) || retries++ == kRuntimeRetries)) {
            ec = runtime_error(error);
            return false;
        }
        // Partial progress is kept: if 6 of 10 bytes went out, the next pass starts at byte 6 and
        // wants 4. For the same reason a failed call may already have written part of the data.
        written += wrote;
    }
    return true;
}

bool windows_filesystem::remove_file(const path& p, error_code& ec) {
    const std::optional<std::u16string> text = to_wide_path(p, ec);
    if (!text) return false;
    // A missing file is an error here, unlike a missing directory in remove_directory.
    if (!win32::DeleteFileW(text->c_str())) {
        set_last_error(ec);
        return false;
    }
    clear(ec);
    return true;
}

}  // namespace veltrane::filesystem
