// The runtime's file streams over stdio, with errno in the Windows runtime's numbering, and
// wide standard error as UTF-8.
#include "win32/runtime.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "common/Utf.h"
#include "win32/errors.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/path_mapping.h"

namespace win32 {
namespace {

constexpr int kRuntimeAccessDenied = 13;
constexpr int kRuntimeInvalidArgument = 22;

// The stdio mode for a runtime mode such as "rb", "wb" or "r+b": r, w or a, then b or t
// and +, in any order, each once. The descriptor is not inherited by started programs, as a
// runtime stream is not on Windows.
std::optional<std::string> stdioMode(std::u16string_view mode) {
    if (mode.empty() || (mode[0] != u'r' && mode[0] != u'w' && mode[0] != u'a')) return std::nullopt;
    const std::u16string_view flags = mode.substr(1);
    for (const char16_t flag : flags) {
        const bool known = flag == u'b' || flag == u't' || flag == u'+';
        if (!known || std::count(flags.begin(), flags.end(), flag) > 1) return std::nullopt;
    }
    const auto has = [flags](char16_t flag) { return flags.find(flag) != std::u16string_view::npos; };
    if (has(u'b') && has(u't')) return std::nullopt;
    std::string result(1, static_cast<char>(mode[0]));
    if (has(u'+')) result += '+';
    return result + 'e';
}

}  // namespace

std::FILE* _wfopen(const char16_t* fileName, const char16_t* mode) {
    if (fileName == nullptr || mode == nullptr) return posix::failWithErrno(kRuntimeInvalidArgument, nullptr);
    const std::optional<std::string> posixMode = stdioMode(mode);
    if (!posixMode) return posix::failWithErrno(kRuntimeInvalidArgument, nullptr);
    DWORD error = ERROR_SUCCESS;
    const std::optional<std::string> path = posix::toPosixPath(fileName, error);
    if (!path) return posix::failWithErrno(posix::runtimeErrnoOfPathError(error), nullptr);

    // The read-only attribute stops writers on Windows whoever they are, root included here.
    struct stat status {};
    const bool writes = (*posixMode)[0] != 'r' || (*posixMode)[1] == '+';
    if (writes && ::stat(path->c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0)
        return posix::failWithErrno(kRuntimeAccessDenied, nullptr);

    std::FILE* stream = std::fopen(path->c_str(), posixMode->c_str());
    if (stream == nullptr) return posix::failWithErrno(posix::runtimeErrnoOfOpen(errno), nullptr);
    if (::fstat(::fileno(stream), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(stream);
        return posix::failWithErrno(kRuntimeAccessDenied, nullptr);
    }
    return stream;
}

int fclose(std::FILE* stream) {
    if (stream == nullptr) return posix::failWithErrno(kRuntimeInvalidArgument, EOF);
    const int result = std::fclose(stream);
    if (result != 0) errno = posix::runtimeErrnoFromErrno(errno);
    return result;
}

std::size_t fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream) {
    if (stream == nullptr) return posix::failWithErrno(kRuntimeInvalidArgument, 0);
    const std::size_t written = std::fwrite(data, size, count, stream);
    if (size != 0 && written < count) errno = posix::runtimeErrnoFromErrno(errno);
    return written;
}

std::size_t fread(void* data, std::size_t size, std::size_t count, std::FILE* stream) {
    if (stream == nullptr) return posix::failWithErrno(kRuntimeInvalidArgument, 0);
    const std::size_t read = std::fread(data, size, count, stream);
    if (read < count && std::ferror(stream)) errno = posix::runtimeErrnoFromErrno(errno);
    return read;
}

int fflush(std::FILE* stream) {
    const int result = std::fflush(stream);
    if (result != 0) errno = posix::runtimeErrnoFromErrno(errno);
    return result;
}

int feof(std::FILE* stream) { return std::feof(stream); }

int ferror(std::FILE* stream) { return std::ferror(stream); }

void writeStandardErrorW(std::u16string_view text) {
    const std::string bytes = veltrane::to_utf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

}  // namespace win32
