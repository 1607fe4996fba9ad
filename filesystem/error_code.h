// The two error categories of the program, the same on every build.
//
// os_category(): Windows error numbers as GetLastError returns them.
// portable_category(): errno numbers with the Windows runtime library's numbering.
// Both map their common values to std::errc conditions, so that, for example, an error
// code compares equal to std::errc::no_such_file_or_directory for ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND and the portable 2 alike.
#pragma once

#include <cstdint>
#include <system_error>

namespace veltrane::filesystem {

const std::error_category& os_category();
const std::error_category& portable_category();

// Portable values used by the filesystem (Windows runtime numbering).
enum class portable_error : int {
    no_such_file_or_directory = 2,
    interrupted = 4,
    io_error = 5,
    try_again = 11,
    not_a_directory = 20,
    invalid_argument = 22,
    filename_too_long = 38,
    not_supported = 129,
    value_too_large = 132,
    operation_would_block = 140,
};

inline std::error_code make_os_error(std::uint32_t windowsError) {
    return std::error_code(static_cast<int>(windowsError), os_category());
}
inline std::error_code make_portable_error(int runtimeErrno) {
    return std::error_code(runtimeErrno, portable_category());
}
inline std::error_code make_portable_error(portable_error e) {
    return make_portable_error(static_cast<int>(e));
}
// Success: the value 0 in the operating-system category.
inline void clear(std::error_code& ec) { ec = std::error_code(0, os_category()); }

}  // namespace veltrane::filesystem
