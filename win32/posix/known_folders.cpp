// The only well-known folder the program asks for, the roaming application data, is the
// user's home: the log lands in ~/.brickfall.
#include "win32/shell.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/path_mapping.h"
#include "win32/posix/text_buffer.h"

namespace win32 {
namespace {

std::optional<std::string> passwordDatabaseHome() {
    // sysconf gives -1 when the system names no size, and the value is only a hint in any case, so
    // the loop below can still grow the buffer.
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null.
        if (error != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
        // pw_dir points into buffer, which ends with this call, so the text is copied out.
        return std::string(found->pw_dir);
    }
}

// The home as an absolute path without repeated or trailing slashes.
std::optional<std::string> homeFolder() {
    const char* variable = std::getenv("HOME");
    // An unset or empty HOME falls back to the password database, but a relative one does not: it
    // fails the check below.
    std::optional<std::string> home =
        variable != nullptr && *variable != '\0' ? std::optional<std::string>(variable) : passwordDatabaseHome();
    if (!home || home->empty() || home->front() != '/') return std::nullopt;
    std::string tidy;
    for (char c : *home) {
        // A slash is dropped when the text kept so far ends with one: "//home//user/" becomes
        // "/home/user/", and the step after the loop takes the last slash. A lone "/" stays.
        if (!(c == '/' && !tidy.empty() && tidy.back() == '/')) tidy += c;
    }
    if (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
    return tidy;
}

// ERROR_SUCCESS once path is a folder, creating it and the folders on the way if asked to.
DWORD ensureFolder(const std::string& path, bool create) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) return S_ISDIR(status.st_mode) ? ERROR_SUCCESS : ERROR_DIRECTORY;
    if (errno != ENOENT || !create) return posix::windowsErrorFromErrno(errno, path);
    // The search starts at 1 to skip the root's slash. "/home/user" makes "/home" first, then,
    // with slash at npos, substr yields the whole path and the loop ends.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return posix::windowsErrorFromErrno(errno, folder);
        if (slash == std::string::npos) break;
    }
    // EEXIST above may have meant a file, so the path is looked at once more. With create false
    // this cannot recurse again.
    return ensureFolder(path, false);
}

}  // namespace

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, char16_t* path) {
    if (path == nullptr) return E_INVALIDARG;
    path[0] = u'\0';
    if ((folder & ~CSIDL_FLAG_CREATE) != CSIDL_APPDATA) return E_INVALIDARG;

    const std::optional<std::string> home = homeFolder();
    if (!home) return E_FAIL;
    // Checked before ensureFolder, so a path too long for the caller's buffer creates no folder.
    if (posix::copyToBuffer(posix::toWindowsPath(*home), MAX_PATH, path) >= MAX_PATH) {
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    }
    const DWORD error = ensureFolder(*home, (folder & CSIDL_FLAG_CREATE) != 0);
    if (error != ERROR_SUCCESS) {
        // The path was already copied out, so it is emptied again for a caller that ignores the
        // result.
        path[0] = u'\0';
        return HRESULT_FROM_WIN32(error);
    }
    return S_OK;
}

}  // namespace win32
