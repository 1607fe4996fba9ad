// Conversions between paths and Win32 text that report ill-formed text instead of throwing.
#include "filesystem/windows/win32_path.h"

#include <utf8.h>

#include "filesystem/error_code.h"
#include "filesystem/strict_utf.h"

namespace veltrane::filesystem {
namespace {

// What convert() gives, or nullopt with invalid argument in ec when it meets ill-formed text.
template <typename Convert>
auto checked(Convert convert, error_code& ec) -> std::optional<decltype(convert())> {
    try {
        return convert();
    } catch (const utf8::exception&) {
        ec = make_portable_error(portable_error::invalid_argument);
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::u16string> to_wide_text(std::string_view text, error_code& ec) {
    return checked([&] { return to_utf16_strict(text); }, ec);
}

std::optional<std::string> to_narrow_text(std::u16string_view text, error_code& ec) {
    return checked([&] { return to_utf8_strict(text); }, ec);
}

std::optional<std::u16string> to_wide_path(const path& p, error_code& ec) {
    return to_wide_text(p.native_string(), ec);
}

path from_wide_path(std::u16string_view text, error_code& ec) {
    std::optional<path> result = checked([&] { return path(text); }, ec);
    if (!result) return path();
    clear(ec);
    return std::move(*result);
}

}  // namespace veltrane::filesystem
