// Fuzzes the mapping of Windows path text onto POSIX paths (drive Z: as the root) and back.
// The input, as fuzz text, is any path text: drives, UNC, \\?\ and \\.\ forms, "." and
// "..", mixed separators, ill-formed UTF-16; the raw bytes are also a POSIX path for the
// way back. Every result is checked against what the mapping promises:
//  - fullWindowsPath gives a full path with one "\" between names, no "." name and no ".."
//    but where the text had "...", and gives it back unchanged unless one of its names
//    before the last ends in a dot (Windows drops one such dot per pass);
//  - toPosixPath fails only with the errors it names, and succeeds with an absolute,
//    well-formed UTF-8 path without empty, "." or ".." names, which for text without \\?\
//    is the mapping of that text's full path; its Windows form maps back to it where no
//    name ends in a dot;
//  - toWindowsPath gives well-formed UTF-16 with "\" alone, on drive Z: for absolute paths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <utf8.h>

#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_text.h"
#include "win32/errors.h"
#include "win32/posix/path_mapping.h"

namespace {

using veltrane::fuzz::ExactText;
using win32::DWORD;
namespace posix = win32::posix;

using veltrane::fuzz::check;
using veltrane::fuzz::isWellFormed;

bool startsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

template <typename Char>
std::vector<std::basic_string_view<Char>> names(std::basic_string_view<Char> text, Char separator) {
    std::vector<std::basic_string_view<Char>> result;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(separator, start);
        if (end == std::basic_string_view<Char>::npos) end = text.size();
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

std::optional<std::u16string> fullPath(std::u16string_view text) {
    const ExactText exact(text, ExactText::unterminated);
    DWORD error = win32::ERROR_SUCCESS;
    std::optional<std::u16string> full = posix::fullWindowsPath(exact.view(), error);
    // The current directory is known here, so only empty text fails.
    check(full.has_value() == !text.empty());
    check(full.has_value() || error == win32::ERROR_INVALID_NAME);
    return full;
}

std::optional<std::string> posixPath(std::u16string_view text, DWORD& error) {
    const ExactText exact(text, ExactText::unterminated);
    error = win32::ERROR_SUCCESS;
    return posix::toPosixPath(exact.view(), error);
}

// Drive-absolute (X:\...) or UNC (\\server\share...); "\" alone between names.
void checkFullPath(const std::u16string& full) {
    check(full.find(u'/') == std::u16string::npos);
    const bool unc = startsWith(full, u"\\\\");
    check(unc || (full.size() >= 3 && full[1] == u':' && full[2] == u'\\'));
    // After the root, names are neither empty (but for a trailing separator) nor ".".
    const std::size_t rootEnd = unc ? 2 : 3;
    const auto parts = names(std::u16string_view(full).substr(rootEnd), u'\\');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (unc && i < 2) continue;  // server and share are taken as written
        check(!parts[i].empty() || i + 1 == parts.size());
        check(parts[i] != u".");
    }
    // The last name has lost its trailing dots and spaces.
    if (!parts.empty() && !parts.back().empty() && !(unc && parts.size() <= 2))
        check(parts.back().back() != u'.' && parts.back().back() != u' ');

    bool innerNameEndsWithDot = false;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        innerNameEndsWithDot |= !parts[i].empty() && parts[i].back() == u'.';
    const std::optional<std::u16string> again = fullPath(full);
    check(again.has_value());
    if (!innerNameEndsWithDot && !unc) check(*again == full);
}

void checkPosixPath(std::u16string_view text) {
    DWORD error = win32::ERROR_SUCCESS;
    const std::optional<std::string> mapped = posixPath(text, error);
    if (!mapped) {
        check(error == win32::ERROR_PATH_NOT_FOUND || error == win32::ERROR_BAD_NETPATH ||
              error == win32::ERROR_INVALID_NAME);
        return;
    }
    const std::string& p = *mapped;
    check(!p.empty() && p[0] == '/');
    check(p.find("//") == std::string::npos);
    check(utf8::is_valid(p.begin(), p.end()));
    for (const char c : p) check(static_cast<unsigned char>(c) >= 0x20);
    // Windows drops a dot that ends a name before a separator, so only a path without such
    // names reads the same again.
    bool keepsEveryName = true;
    const auto parts = names(std::string_view(p).substr(1), '/');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        check(!parts[i].empty() || i + 1 == parts.size());
        check(parts[i] != "." && parts[i] != "..");
        keepsEveryName &= parts[i].empty() || parts[i].back() != '.';
    }
    if (startsWith(text, u"\\\\?\\")) return;
    // The mapping of the full path is the same path.
    const std::optional<std::u16string> full = fullPath(text);
    check(full.has_value());
    if (keepsEveryName) {
        check(posixPath(*full, error) == p);
        const std::u16string windows = posix::toWindowsPath(p);
        check(posixPath(windows, error) == p);
    }
}

void checkWindowsPath(std::string_view bytes) {
    const std::u16string windows = posix::toWindowsPath(bytes);
    check(isWellFormed(windows));
    if (!bytes.empty() && bytes[0] == '/') check(startsWith(windows, u"Z:\\"));
    check(windows.find(u'/') == std::u16string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = veltrane::fuzz::unitsFromBytes(data, size);
    if (const std::optional<std::u16string> full = fullPath(text)) checkFullPath(*full);
    checkPosixPath(text);

    // A Win32 call's argument ends at its first U+0000.
    ExactText argument(text, ExactText::terminated);
    const std::optional<std::string> viaCall = posix::toPosixPathOrSetLastError(argument.data());
    DWORD error = win32::ERROR_SUCCESS;
    check(viaCall == posixPath(std::u16string_view(text).substr(0, text.find(u'\0')), error));
    if (!viaCall) check(win32::GetLastError() == error);
    checkWindowsPath(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
