// Drive Z: is the POSIX root; every other drive and every network path is missing.
#include "win32/posix/path_mapping.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "veltrane/common/Utf.h"
#include "win32/errors.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/system_text.h"

namespace win32::posix {
namespace {

// Windows passes text after this prefix to the file system as it is.
constexpr std::u16string_view kVerbatimPrefix = u"\\\\?\\";
// The POSIX root, and so the drive of every current directory.
constexpr std::u16string_view kCurrentDrive = u"Z:";

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }
bool startsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool isUnc(std::u16string_view text) { return text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1]); }
// Windows reads any first unit followed by a colon as a drive.
bool hasDrive(std::u16string_view text) { return text.size() >= 2 && !isSeparator(text[0]) && text[1] == u':'; }

std::u16string_view firstName(std::u16string_view text) {
    std::size_t end = 0;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    return text.substr(0, end);
}

// Appends the names of text to names, resolving "." and ".." lexically; ".." never climbs
// above the root. With trim, the text is the caller's: as on Windows, a name followed by a
// separator loses one trailing dot, and the last name of the path made, once "." and ".."
// are resolved, all its trailing dots and spaces. Returns whether the full path ends with a
// separator: text that ends with one, is empty (the rest of a drive-relative path continues
// the current directory, which ends in one) or whose last name was trimmed away.
bool appendNames(std::vector<std::u16string_view>& names, std::u16string_view text, bool trim) {
    bool endsWithSeparator = text.empty() || isSeparator(text.back());
    std::size_t start = 0;
    while (start < text.size()) {
        std::u16string_view name = firstName(text.substr(start));
        const std::size_t next = start + name.size() + 1;
        if (name == u"..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != u".") {
            if (trim && next <= text.size() && name.back() == u'.') name.remove_suffix(1);
            names.push_back(name);
        }
        start = next;
    }
    if (trim && !endsWithSeparator && !names.empty()) {
        std::u16string_view& last = names.back();
        while (!last.empty() && (last.back() == u'.' || last.back() == u' ')) last.remove_suffix(1);
        if (last.empty()) {
            names.pop_back();
            endsWithSeparator = true;
        }
    }
    return endsWithSeparator;
}

std::u16string joined(std::u16string root, const std::vector<std::u16string_view>& names, bool endsWithSeparator) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0 || root.empty() || !isSeparator(root.back())) root += u'\\';
        root += names[i];
    }
    if (endsWithSeparator && !isSeparator(root.back())) root += u'\\';
    return root;
}

// \\server\share is the root of a UNC path, as \\?\Z: and \\.\Z: are of device paths.
std::u16string fullUncPath(std::u16string_view text) {
    std::u16string_view rest = text.substr(2);
    const std::u16string_view server = firstName(rest);
    rest.remove_prefix(std::min(rest.size(), server.size() + 1));
    const std::u16string_view share = firstName(rest);
    rest.remove_prefix(share.size());
    std::u16string root = u"\\\\";
    root += server;
    if (!share.empty()) {
        root += u'\\';
        root += share;
    }
    std::vector<std::u16string_view> names;
    const bool endsWithSeparator = appendNames(names, rest, true);
    return joined(root, names, endsWithSeparator && !rest.empty());
}

// \\?\UNC\server\share is the verbatim form of \\server\share.
bool isVerbatimUnc(std::u16string_view rest) {
    return rest.size() >= 4 && asciiUpper(rest[0]) == u'U' && asciiUpper(rest[1]) == u'N' &&
           asciiUpper(rest[2]) == u'C' && isSeparator(rest[3]);
}

bool isInvalidInName(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

// Windows hands the names of a full path to the file system as they are, and no file
// system takes "." or ".." for a name: a full path keeps ".." where the text had "...", and
// text after \\?\ keeps both. After \\?\ "/" separates nothing and two separators in a row
// leave an empty name; neither makes a name either.
bool holdsUnusableName(std::u16string_view rest, bool verbatim) {
    if (verbatim && rest.find(u'/') != std::u16string_view::npos) return true;
    std::size_t start = !rest.empty() && rest[0] == u'\\' ? 1 : 0;
    while (start < rest.size()) {
        std::size_t end = rest.find(u'\\', start);
        if (end == std::u16string_view::npos) end = rest.size();
        const std::u16string_view name = rest.substr(start, end - start);
        if (name == u"." || name == u".." || name.empty()) return true;
        start = end + 1;
    }
    return false;
}

bool isWellFormedUtf16(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xDC00 && c <= 0xDFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

}  // namespace

std::optional<std::u16string> currentWindowsDirectory(DWORD& error) {
    const std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd) {
        error = windowsErrorFromErrno(errno);
        return std::nullopt;
    }
    return toWindowsPath(cwd.get());
}

std::optional<std::u16string> fullWindowsPath(std::u16string_view windowsPath, DWORD& error) {
    if (windowsPath.empty()) {
        error = ERROR_INVALID_NAME;
        return std::nullopt;
    }
    if (isUnc(windowsPath)) return fullUncPath(windowsPath);

    // The current directory is always on Z:, so only relative text on that drive needs it.
    std::u16string_view root = kCurrentDrive;
    std::u16string_view rest = windowsPath;
    if (hasDrive(windowsPath)) {
        root = windowsPath.substr(0, 2);
        rest.remove_prefix(2);
    }
    std::optional<std::u16string> current;
    std::vector<std::u16string_view> names;
    if ((rest.empty() || !isSeparator(rest[0])) && asciiUpper(root[0]) == kCurrentDrive[0]) {
        current = currentWindowsDirectory(error);
        if (!current) return std::nullopt;
        root = std::u16string_view(*current).substr(0, 2);
        appendNames(names, std::u16string_view(*current).substr(2), false);
    }
    const bool endsWithSeparator = appendNames(names, rest, true);
    return joined(std::u16string(root) + u'\\', names, endsWithSeparator);
}

std::optional<std::string> toPosixPath(std::u16string_view windowsPath, DWORD& error) {
    if (windowsPath.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    std::u16string full;
    const bool verbatim = startsWith(windowsPath, kVerbatimPrefix);
    if (verbatim) {
        full = windowsPath.substr(kVerbatimPrefix.size());
        if (isVerbatimUnc(full)) {
            error = ERROR_BAD_NETPATH;
            return std::nullopt;
        }
    } else {
        std::optional<std::u16string> made = fullWindowsPath(windowsPath, error);
        if (!made) return std::nullopt;
        full = std::move(*made);
        if (isUnc(full)) {
            error = ERROR_BAD_NETPATH;
            return std::nullopt;
        }
    }
    if (!hasDrive(full) || asciiUpper(full[0]) != u'Z') {
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }

    std::u16string_view rest = std::u16string_view(full).substr(2);
    for (char16_t c : rest) {
        if (isInvalidInName(c)) {
            error = ERROR_INVALID_NAME;
            return std::nullopt;
        }
    }
    if (!isWellFormedUtf16(rest) || holdsUnusableName(rest, verbatim)) {
        error = ERROR_INVALID_NAME;
        return std::nullopt;
    }
    std::string posix = "/";
    for (char c : veltrane::to_utf8(rest)) {
        const char mapped = c == '\\' ? '/' : c;
        if (!(mapped == '/' && posix.back() == '/')) posix += mapped;
    }
    return posix;
}

std::optional<std::string> toPosixPathOrSetLastError(const char16_t* windowsPath) {
    if (windowsPath == nullptr) return posix::failWith(ERROR_INVALID_PARAMETER, std::nullopt);
    DWORD error = ERROR_SUCCESS;
    std::optional<std::string> posix = toPosixPath(windowsPath, error);
    if (!posix) SetLastError(error);
    return posix;
}

std::string posixFolderOf(std::string_view posixPath) {
    while (posixPath.size() > 1 && posixPath.back() == '/') posixPath.remove_suffix(1);
    const std::size_t slash = posixPath.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return std::string(slash == 0 ? std::string_view("/") : posixPath.substr(0, slash));
}

std::u16string toWindowsPath(std::string_view posixPath) {
    std::u16string text = utf16FromSystemText(posixPath);
    for (char16_t& c : text) {
        if (c == u'/') c = u'\\';
    }
    if (!text.empty() && text[0] == u'\\') text.insert(0, u"Z:");
    return text;
}

}  // namespace win32::posix
