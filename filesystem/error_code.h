// The error code of the filesystem operations and its two categories, the same on every build.
//
// os_category(): Windows error numbers as GetLastError returns them.
// portable_category(): errno numbers with the Windows runtime library's numbering.
// Both map their common values to std::errc conditions, so that, for example, an error
// code compares equal to std::errc::no_such_file_or_directory for ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND and the portable 2 alike.
//
// error_code reads as std::error_code does, but is the program's own: std::error_code and
// std::error_category live in one object of the static C++ runtime together with
// std::system_error, which brings the old-ABI string and exceptions into the Windows exe.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace veltrane::filesystem {

class error_category {
public:
    error_category(const error_category&) = delete;
    error_category& operator=(const error_category&) = delete;

    virtual const char* name() const noexcept = 0;
    virtual std::string message(int value) const = 0;
    // Whether value stands for condition.
    virtual bool equivalent(int value, std::errc condition) const noexcept = 0;

protected:
    constexpr error_category() = default;
    ~error_category() = default;
};

const error_category& os_category();
const error_category& portable_category();

// A value and its category; the value 0 means success.
class error_code {
public:
    // Success: the value 0 in the operating-system category.
    error_code() noexcept : error_code(0, os_category()) {}
    error_code(int value, const error_category& category) noexcept : value_(value), category_(&category) {}

    int value() const noexcept { return value_; }
    const error_category& category() const noexcept { return *category_; }
    std::string message() const { return category_->message(value_); }
    explicit operator bool() const noexcept { return value_ != 0; }
    void clear() noexcept { *this = error_code(); }

    friend bool operator==(const error_code& a, const error_code& b) noexcept {
        return a.category_ == b.category_ && a.value_ == b.value_;
    }
    friend bool operator!=(const error_code& a, const error_code& b) noexcept { return !(a == b); }
    friend bool operator==(const error_code& code, std::errc condition) noexcept {
        return code.category_->equivalent(code.value_, condition);
    }
    friend bool operator!=(const error_code& code, std::errc condition) noexcept { return !(code == condition); }
    friend bool operator==(std::errc condition, const error_code& code) noexcept { return code == condition; }
    friend bool operator!=(std::errc condition, const error_code& code) noexcept { return !(code == condition); }

private:
    int value_;
    const error_category* category_;
};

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

inline error_code make_os_error(std::uint32_t windowsError) {
    return error_code(static_cast<int>(windowsError), os_category());
}
inline error_code make_portable_error(int runtimeErrno) { return error_code(runtimeErrno, portable_category()); }
inline error_code make_portable_error(portable_error e) { return make_portable_error(static_cast<int>(e)); }
inline void clear(error_code& ec) { ec.clear(); }

}  // namespace veltrane::filesystem
