// Win32 path text: paths to UTF-16 for the system calls, and the system's answers back to
// paths, without exceptions.
//
// The strict conversions reject text that is not valid UTF-8 or UTF-16. Such a path would
// otherwise throw out of an operation that promises not to, so these report it as invalid
// argument (22, portable) instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "filesystem/error_code.h"
#include "filesystem/path.h"
#include "win32/types.h"

namespace veltrane::filesystem {

// UTF-16 of narrow UTF-8 text, or nullopt with invalid argument in ec.
std::optional<std::u16string> to_wide_text(std::string_view text, error_code& ec);
// UTF-8 of UTF-16 text, or nullopt with invalid argument in ec.
std::optional<std::string> to_narrow_text(std::u16string_view text, error_code& ec);

// The Win32 text of p: its native_string() in UTF-16, with no long-path prefix and no length
// check. nullopt with invalid argument when p's names are not valid UTF-8.
std::optional<std::u16string> to_wide_path(const path& p, error_code& ec);

// The path of Win32 text (Windows syntax) with ec cleared, or the empty path with invalid
// argument when the text is not valid UTF-16.
path from_wide_path(std::u16string_view text, error_code& ec);

// For the Win32 calls that answer with the text's length when it fits the buffer and with
// the length they need, terminator included, when it does not: call(length, buffer) is
// repeated with a buffer of the needed length until the text fits. The first call gets
// initial_length units, and no buffer when that is 0. nullopt when the call returns 0.
template <typename Call>
std::optional<std::u16string> read_win32_text(win32::DWORD initial_length, Call call) {
    std::u16string buffer(initial_length, u'\0');
    win32::DWORD length = call(initial_length, buffer.empty() ? nullptr : buffer.data());
    while (length > buffer.size()) {
        buffer.assign(length, u'\0');
        length = call(length, buffer.data());
    }
    if (length == 0) return std::nullopt;
    buffer.resize(length);
    return buffer;
}

}  // namespace veltrane::filesystem
