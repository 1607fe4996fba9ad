// The runtime's file streams over stdio, with errno in the Windows runtime's numbering, and
// wide standard error as UTF-8.
#include "win32/runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "veltrane/common/Utf.h"
#include "win32/errors.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/kernel_object.h"
#include "win32/posix/path_mapping.h"
#include "win32/posix/share_mode.h"

namespace win32 {
namespace {

constexpr int kRuntimeAccessDenied = 13;
constexpr int kRuntimeInvalidArgument = 22;

// A runtime mode such as "rb", "wb" or "r+b" (r, w or a, then b or t and +, in any order,
// each once) as an open(2) request and the stdio mode for its stream. The descriptor is not
// inherited by started programs, as a runtime stream is not on Windows.
struct OpenMode {
    int flags;
    bool truncate;
    unsigned access;
    std::string stdio;
};

std::optional<OpenMode> openMode(std::u16string_view mode) {
    if (mode.empty() || (mode[0] != u'r' && mode[0] != u'w' && mode[0] != u'a')) return std::nullopt;
    const std::u16string_view flags = mode.substr(1);
    for (const char16_t flag : flags) {
        const bool known = flag == u'b' || flag == u't' || flag == u'+';
        if (!known || std::count(flags.begin(), flags.end(), flag) > 1) return std::nullopt;
    }
    const auto has = [flags](char16_t flag) { return flags.find(flag) != std::u16string_view::npos; };
    if (has(u'b') && has(u't')) return std::nullopt;
    const bool update = has(u'+');
    OpenMode result{O_CLOEXEC | O_NOCTTY, mode[0] == u'w', 0, std::string(1, static_cast<char>(mode[0]))};
    if (mode[0] != u'r') result.flags |= O_CREAT | (mode[0] == u'a' ? O_APPEND : 0);
    if (update) {
        result.flags |= O_RDWR;
        result.access = posix::kReadKind | posix::kWriteKind;
        result.stdio += '+';
    } else {
        result.flags |= mode[0] == u'r' ? O_RDONLY : O_WRONLY;
        result.access = mode[0] == u'r' ? posix::kReadKind : posix::kWriteKind;
    }
    return result;
}

}  // namespace

// Opened, checked against the sharing rules as the Windows runtime's streams are (sharing
// read and write), and only then truncated, as Windows truncates only an open that stands.
std::FILE* _wfopen(const char16_t* fileName, const char16_t* mode) {
    if (fileName == nullptr || mode == nullptr) return posix::failWithErrno(kRuntimeInvalidArgument, nullptr);
    const std::optional<OpenMode> request = openMode(mode);
    if (!request) return posix::failWithErrno(kRuntimeInvalidArgument, nullptr);
    DWORD error = ERROR_SUCCESS;
    const std::optional<std::string> path = posix::toPosixPath(fileName, error);
    if (!path) return posix::failWithErrno(posix::runtimeErrnoOfPathError(error), nullptr);

    // The read-only attribute stops writers on Windows whoever they are, root included here.
    struct stat status {};
    if ((request->access & posix::kWriteKind) != 0 && ::stat(path->c_str(), &status) == 0 &&
        S_ISREG(status.st_mode) && (status.st_mode & S_IWUSR) == 0)
        return posix::failWithErrno(kRuntimeAccessDenied, nullptr);

    posix::FileDescriptor file(posix::openClaimable(path->c_str(), request->flags, 0666));
    if (file.get() < 0) return posix::failWithErrno(posix::runtimeErrnoOfOpen(errno), nullptr);
    if (::fstat(file.get(), &status) != 0) return posix::failWithErrno(posix::runtimeErrnoFromErrno(errno), nullptr);
    if (S_ISDIR(status.st_mode)) return posix::failWithErrno(kRuntimeAccessDenied, nullptr);
    if (posix::claimSharing(file.get(), request->access, posix::kReadKind | posix::kWriteKind) != ERROR_SUCCESS)
        return posix::failWithErrno(kRuntimeAccessDenied, nullptr);
    if (request->truncate && S_ISREG(status.st_mode) && ::ftruncate(file.get(), 0) != 0)
        return posix::failWithErrno(posix::runtimeErrnoFromErrno(errno), nullptr);
    std::FILE* stream = ::fdopen(file.get(), request->stdio.c_str());
    if (stream == nullptr) return posix::failWithErrno(posix::runtimeErrnoFromErrno(errno), nullptr);
    file.release();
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
