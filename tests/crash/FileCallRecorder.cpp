// A library preloaded into a process to write down every call that changes a file or a
// folder under the folders named in VELTRANE_CRASH_ROOTS (absolute real paths, separated by
// colons), one line a call, appended to the file named by VELTRANE_CRASH_RECORD. The crash-
// state test (tests/e2e/test_crash_states.py) rebuilds from those lines what a power cut could
// leave at any point. Only calls that succeed are written down, after they return.
//
// A line is tab-separated: the kind, then its fields. Paths are absolute, their folders'
// links resolved, with '%', tabs, line feeds and other control bytes as %XX. A file is named
// by "device:inode".
//   create PATH FILE MODE        a regular file made by open, creat or mkostemp
//   truncate FILE SIZE           O_TRUNC of an existing file, ftruncate, truncate
//   write FILE OFFSET DATA       write, pwrite, sendfile, copy_file_range; DATA names the file
//                                beside the record that holds the bytes written
//   chmod FILE MODE              fchmod, chmod, fchmodat
//   link PATH FILE               a new name of an existing file
//   unlink PATH FILE             a name removed
//   rename PATH NEWPATH FILE     NEWPATH names FILE, PATH no longer does
//   mkdir PATH, rmdir PATH, symlink PATH
//   fsync FILE, fsyncdir PATH    fsync or fdatasync of a file or a folder
//   sync                         sync, syncfs
//
// glibc's own functions call the system without going through these names, so stdio streams
// are followed here too: fopen's create or truncate, and fwrite's bytes, written down when the
// stream takes them (the crash model loses any of them until the file is synced, so a buffer
// not yet flushed is no state it misses). What else glibc changes is not seen; the test
// compares the record, replayed, with what the run left, which tells when something was missed.
#include <dlfcn.h>
#include <stdio.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

// The fortified and large-file entry points glibc's headers may route calls to.
extern "C" {
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int folder, const char* path, int flags);
int __openat64_2(int folder, const char* path, int flags);
}

namespace {

// The next definition of a function, past this library: the C library's.
template <typename Function>
Function next(Function, const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}
#define NEXT(function) next(&::function, #function)

const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

bool underRoots(std::string_view path) {
    const char* roots = environment("VELTRANE_CRASH_ROOTS");
    if (roots == nullptr || path.empty()) return false;
    for (std::string_view rest(roots); !rest.empty();) {
        const std::size_t end = rest.find(':');
        const std::string_view root = rest.substr(0, end);
        if (!root.empty() && path.substr(0, root.size()) == root &&
            (path.size() == root.size() || path[root.size()] == '/'))
            return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

std::string readLink(const std::string& link) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// The path a descriptor's file has now, without the mark of a deleted one.
std::string descriptorPath(int fd) {
    std::string path = readLink("/proc/self/fd/" + std::to_string(fd));
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
        path.resize(path.size() - kDeleted.size());
    return path;
}

// The absolute path text names from folder (AT_FDCWD or a descriptor), with the folder it
// lies in resolved: that folder exists whether the name does or not.
std::string resolve(int folder, const char* text) {
    if (text == nullptr) return std::string();
    std::string path(text);
    if (path.empty()) return path;
    if (path[0] != '/') {
        const std::string base = folder == AT_FDCWD ? readLink("/proc/self/cwd") : descriptorPath(folder);
        path = base + "/" + path;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    char real[PATH_MAX];
    if (name == "." || name == ".." || ::realpath(parent.c_str(), real) == nullptr)
        return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
    return std::string(real) == "/" ? "/" + name : std::string(real) + "/" + name;
}

std::string fileId(const struct stat& status) {
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// The file a name or a descriptor leads to, or nothing when there is none.
std::string nameId(const std::string& path) {
    struct stat status {};
    return ::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? fileId(status) : std::string();
}

std::string escaped(std::string_view path) {
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '%') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// The process writes its own record files with the system calls themselves: write and open
// are this library's.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const long written = ::syscall(SYS_write, fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A record file opened for appending, closed again when it goes.
class AppendedFile {
public:
    explicit AppendedFile(const std::string& path)
        : fd_(static_cast<int>(
              ::syscall(SYS_openat, AT_FDCWD, path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600))) {}
    ~AppendedFile() {
        if (fd_ >= 0) ::syscall(SYS_close, fd_);
    }
    AppendedFile(const AppendedFile&) = delete;
    AppendedFile& operator=(const AppendedFile&) = delete;

    bool append(const char* data, std::size_t size) const { return fd_ >= 0 && writeAll(fd_, data, size); }

private:
    int fd_;
};

bool appendTo(const std::string& file, const char* data, std::size_t size) {
    return AppendedFile(file).append(data, size);
}

std::mutex recordLock;

// Appends one line of fields; a record that cannot be written ends the process, since a
// record with a call missing would pass for a run without it.
void record(std::initializer_list<std::string_view> fields) {
    const char* file = environment("VELTRANE_CRASH_RECORD");
    if (file == nullptr) return;
    std::string line;
    for (const std::string_view field : fields) {
        if (!line.empty()) line += '\t';
        line += field;
    }
    line += '\n';
    const std::lock_guard<std::mutex> lock(recordLock);
    if (!appendTo(file, line.data(), line.size())) ::_exit(97);
}

// Writes bytes to a data file of their own beside the record and answers its name.
std::string dataFile(const char* data, std::size_t size) {
    static std::atomic<unsigned> count{0};
    const char* file = environment("VELTRANE_CRASH_RECORD");
    if (file == nullptr) return std::string();
    const std::string name = std::string(file) + "." + std::to_string(::getpid()) + "." + std::to_string(count++);
    if (!appendTo(name, data, size)) ::_exit(97);
    return name;
}

// A descriptor's regular file under the roots: its id, or nothing.
std::string watchedFile(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !underRoots(descriptorPath(fd)))
        return std::string();
    return fileId(status);
}

void recordWrite(const std::string& file, off_t offset, const char* data, std::size_t size) {
    if (file.empty() || size == 0) return;
    record({"write", file, std::to_string(offset), escaped(dataFile(data, size))});
}

// The offset a write through fd without one of its own lands at.
off_t writeOffset(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    struct stat status {};
    if (flags >= 0 && (flags & O_APPEND) != 0 && ::fstat(fd, &status) == 0) return status.st_size;
    return ::lseek(fd, 0, SEEK_CUR);
}

// Keeps errno as the call left it across the recording.
class CallResult {
public:
    explicit CallResult(long result) : result_(result), errno_(errno) {}
    bool succeeded() const { return result_ >= 0; }
    long value() const { return result_; }
    long restore() const {
        errno = errno_;
        return result_;
    }

private:
    long result_;
    int errno_;
};

int openFile(int folder, const char* text, int flags, mode_t mode, int (*open)(int, const char*, int, ...)) {
    const bool changes = (flags & (O_CREAT | O_TRUNC)) != 0;
    const std::string path = changes ? resolve(folder, text) : std::string();
    const bool watched = changes && underRoots(path);
    const bool existed = watched && !nameId(path).empty();
    const CallResult result(open(folder, text, flags, mode));
    if (watched && result.succeeded()) {
        struct stat status {};
        const int fd = static_cast<int>(result.value());
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            if (!existed) {
                record({"create", escaped(path), fileId(status), std::to_string(status.st_mode & 07777)});
            } else if ((flags & O_TRUNC) != 0 && (flags & O_ACCMODE) != O_RDONLY) {
                record({"truncate", fileId(status), "0"});
            }
        }
    }
    return static_cast<int>(result.restore());
}

mode_t modeArgument(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

int nextOpenat(int folder, const char* path, int flags, ...) {
    static const auto real = NEXT(openat);
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return real(folder, path, flags, mode);
}

int madeTemporary(int fd, const char* path) {
    const CallResult result(fd);
    if (result.succeeded()) {
        const std::string resolved = resolve(AT_FDCWD, path);
        struct stat status {};
        if (underRoots(resolved) && ::fstat(fd, &status) == 0)
            record({"create", escaped(resolved), fileId(status), std::to_string(status.st_mode & 07777)});
    }
    return static_cast<int>(result.restore());
}

int entryChange(long result, std::initializer_list<std::string_view> fields, bool watched) {
    const CallResult call(result);
    if (watched && call.succeeded()) record(fields);
    return static_cast<int>(call.restore());
}

int removeName(int folder, const char* text, int flags) {
    static const auto real = NEXT(unlinkat);
    const std::string path = resolve(folder, text);
    const bool watched = underRoots(path);
    const std::string file = watched ? nameId(path) : std::string();
    const std::string_view kind = (flags & AT_REMOVEDIR) != 0 ? "rmdir" : "unlink";
    return entryChange(real(folder, text, flags), {kind, escaped(path), file}, watched);
}

int renameName(int oldFolder, const char* oldText, int newFolder, const char* newText, unsigned flags) {
    static const auto real = NEXT(renameat2);
    const std::string oldPath = resolve(oldFolder, oldText);
    const std::string newPath = resolve(newFolder, newText);
    const bool watched = underRoots(oldPath) || underRoots(newPath);
    const std::string file = watched ? nameId(oldPath) : std::string();
    return entryChange(real(oldFolder, oldText, newFolder, newText, flags),
                       {"rename", escaped(oldPath), escaped(newPath), file}, watched);
}

int linkName(int oldFolder, const char* oldText, int newFolder, const char* newText, int flags) {
    static const auto real = NEXT(linkat);
    const std::string newPath = resolve(newFolder, newText);
    const bool watched = underRoots(newPath);
    const CallResult result(real(oldFolder, oldText, newFolder, newText, flags));
    if (watched && result.succeeded()) record({"link", escaped(newPath), nameId(newPath)});
    return static_cast<int>(result.restore());
}

int makeFolder(int folder, const char* text, mode_t mode) {
    static const auto real = NEXT(mkdirat);
    const std::string path = resolve(folder, text);
    return entryChange(real(folder, text, mode), {"mkdir", escaped(path)}, underRoots(path));
}

int makeSymlink(const char* target, int folder, const char* text) {
    static const auto real = NEXT(symlinkat);
    const std::string path = resolve(folder, text);
    return entryChange(real(target, folder, text), {"symlink", escaped(path)}, underRoots(path));
}

int syncDescriptor(int fd, int (*sync)(int)) {
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    const std::string path = descriptorPath(fd);
    const CallResult result(sync(fd));
    if (known && result.succeeded() && underRoots(path)) {
        if (S_ISDIR(status.st_mode)) {
            record({"fsyncdir", escaped(path)});
        } else if (S_ISREG(status.st_mode)) {
            record({"fsync", fileId(status)});
        }
    }
    return static_cast<int>(result.restore());
}

int changeMode(const std::string& file, int result, mode_t mode) {
    const CallResult call(result);
    if (!file.empty() && call.succeeded()) record({"chmod", file, std::to_string(mode & 07777)});
    return static_cast<int>(call.restore());
}

int changeSize(const std::string& file, int result, off_t size) {
    const CallResult call(result);
    if (!file.empty() && call.succeeded()) record({"truncate", file, std::to_string(size)});
    return static_cast<int>(call.restore());
}

// The file a path leads to when it is a regular file under the roots, or nothing.
std::string watchedName(int folder, const char* text, int flags) {
    const std::string path = resolve(folder, text);
    struct stat status {};
    if (!underRoots(path) || ::fstatat(AT_FDCWD, path.c_str(), &status, flags & AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode))
        return std::string();
    return fileId(status);
}

// Copies between descriptors: what reached output is read back from input where it came from.
ssize_t copied(ssize_t result, int input, off_t inputOffset, const std::string& file, off_t outputOffset) {
    const CallResult call(result);
    if (!file.empty() && call.succeeded() && result > 0) {
        std::string bytes(static_cast<std::size_t>(result), '\0');
        if (::pread(input, bytes.data(), bytes.size(), inputOffset) != result) ::_exit(97);
        recordWrite(file, outputOffset, bytes.data(), bytes.size());
    }
    return static_cast<ssize_t>(call.restore());
}

// The open flags of an fopen mode: what it creates or truncates.
int streamFlags(const char* mode) {
    if (mode == nullptr) return 0;
    const int access = std::strchr(mode, '+') != nullptr ? O_RDWR : O_WRONLY;
    switch (mode[0]) {
        case 'w': return access | O_CREAT | O_TRUNC;
        case 'a': return access | O_CREAT | O_APPEND;
        default: return std::strchr(mode, '+') != nullptr ? O_RDWR : O_RDONLY;
    }
}

// fopen's create or truncate, as open's.
FILE* openStream(const char* text, const char* mode, FILE* (*open)(const char*, const char*)) {
    const int flags = streamFlags(mode);
    const bool changes = (flags & (O_CREAT | O_TRUNC)) != 0;
    const std::string path = changes ? resolve(AT_FDCWD, text) : std::string();
    const bool watched = changes && underRoots(path);
    const bool existed = watched && !nameId(path).empty();
    FILE* const stream = open(text, mode);
    const int error = errno;
    struct stat status {};
    if (watched && stream != nullptr && ::fstat(::fileno(stream), &status) == 0 && S_ISREG(status.st_mode)) {
        if (!existed) {
            record({"create", escaped(path), fileId(status), std::to_string(status.st_mode & 07777)});
        } else if ((flags & O_TRUNC) != 0) {
            record({"truncate", fileId(status), "0"});
        }
    }
    errno = error;
    return stream;
}

}  // namespace

extern "C" {

FILE* fopen(const char* path, const char* mode) {
    static const auto real = NEXT(fopen);
    return openStream(path, mode, real);
}
FILE* fopen64(const char* path, const char* mode) {
    static const auto real = NEXT(fopen64);
    return openStream(path, mode, real);
}
size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    static const auto real = NEXT(fwrite);
    const int fd = ::fileno(stream);
    const std::string file = fd >= 0 ? watchedFile(fd) : std::string();
    const off_t offset = file.empty() ? 0 : ::ftello(stream);
    const size_t written = real(data, size, count, stream);
    const int error = errno;
    if (offset >= 0) recordWrite(file, offset, static_cast<const char*>(data), written * size);
    errno = error;
    return written;
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openFile(folder, path, flags, mode, nextOpenat);
}
int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openFile(folder, path, flags, mode, nextOpenat);
}
int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openFile(AT_FDCWD, path, flags, mode, nextOpenat);
}
int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openFile(AT_FDCWD, path, flags, mode, nextOpenat);
}
int __open_2(const char* path, int flags) { return openFile(AT_FDCWD, path, flags, 0, nextOpenat); }
int __open64_2(const char* path, int flags) { return openFile(AT_FDCWD, path, flags, 0, nextOpenat); }
int __openat_2(int folder, const char* path, int flags) { return openFile(folder, path, flags, 0, nextOpenat); }
int __openat64_2(int folder, const char* path, int flags) { return openFile(folder, path, flags, 0, nextOpenat); }
int creat(const char* path, mode_t mode) {
    return openFile(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode, nextOpenat);
}
int creat64(const char* path, mode_t mode) {
    return openFile(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode, nextOpenat);
}
int mkostemp(char* path, int flags) {
    static const auto real = NEXT(mkostemp);
    return madeTemporary(real(path, flags), path);
}
int mkstemp(char* path) {
    static const auto real = NEXT(mkstemp);
    return madeTemporary(real(path), path);
}

ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = NEXT(write);
    const std::string file = watchedFile(fd);
    const off_t offset = file.empty() ? 0 : writeOffset(fd);
    const CallResult result(real(fd, data, size));
    if (result.succeeded())
        recordWrite(file, offset, static_cast<const char*>(data), static_cast<std::size_t>(result.value()));
    return static_cast<ssize_t>(result.restore());
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto real = NEXT(pwrite);
    const std::string file = watchedFile(fd);
    const CallResult result(real(fd, data, size, offset));
    if (result.succeeded())
        recordWrite(file, offset, static_cast<const char*>(data), static_cast<std::size_t>(result.value()));
    return static_cast<ssize_t>(result.restore());
}
ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    return pwrite(fd, data, size, static_cast<off_t>(offset));
}
ssize_t sendfile(int output, int input, off_t* inputOffset, size_t size) {
    static const auto real = NEXT(sendfile);
    const std::string file = watchedFile(output);
    const off_t from = inputOffset != nullptr ? *inputOffset : ::lseek(input, 0, SEEK_CUR);
    const off_t to = file.empty() ? 0 : writeOffset(output);
    return copied(real(output, input, inputOffset, size), input, from, file, to);
}
ssize_t sendfile64(int output, int input, off64_t* inputOffset, size_t size) {
    return sendfile(output, input, reinterpret_cast<off_t*>(inputOffset), size);
}
ssize_t copy_file_range(int input, off64_t* inputOffset, int output, off64_t* outputOffset, size_t size,
                        unsigned flags) {
    static const auto real = NEXT(copy_file_range);
    const std::string file = watchedFile(output);
    const off_t from = inputOffset != nullptr ? *inputOffset : ::lseek(input, 0, SEEK_CUR);
    const off_t to = outputOffset != nullptr ? *outputOffset : (file.empty() ? 0 : writeOffset(output));
    return copied(real(input, inputOffset, output, outputOffset, size, flags), input, from, file, to);
}

int ftruncate(int fd, off_t size) {
    static const auto real = NEXT(ftruncate);
    const std::string file = watchedFile(fd);
    return changeSize(file, real(fd, size), size);
}
int ftruncate64(int fd, off64_t size) { return ftruncate(fd, static_cast<off_t>(size)); }
int truncate(const char* path, off_t size) {
    static const auto real = NEXT(truncate);
    const std::string file = watchedName(AT_FDCWD, path, 0);
    return changeSize(file, real(path, size), size);
}
int truncate64(const char* path, off64_t size) { return truncate(path, static_cast<off_t>(size)); }

int fchmod(int fd, mode_t mode) {
    static const auto real = NEXT(fchmod);
    const std::string file = watchedFile(fd);
    return changeMode(file, real(fd, mode), mode);
}
int fchmodat(int folder, const char* path, mode_t mode, int flags) {
    static const auto real = NEXT(fchmodat);
    const std::string file = watchedName(folder, path, flags);
    return changeMode(file, real(folder, path, mode, flags), mode);
}
int chmod(const char* path, mode_t mode) {
    static const auto real = NEXT(chmod);
    const std::string file = watchedName(AT_FDCWD, path, 0);
    return changeMode(file, real(path, mode), mode);
}

int fsync(int fd) {
    static const auto real = NEXT(fsync);
    return syncDescriptor(fd, real);
}
int fdatasync(int fd) {
    static const auto real = NEXT(fdatasync);
    return syncDescriptor(fd, real);
}
int syncfs(int fd) {
    static const auto real = NEXT(syncfs);
    const CallResult result(real(fd));
    if (result.succeeded()) record({"sync"});
    return static_cast<int>(result.restore());
}
void sync() {
    static const auto real = NEXT(sync);
    real();
    record({"sync"});
}

int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned flags) {
    return renameName(oldFolder, oldPath, newFolder, newPath, flags);
}
int renameat(int oldFolder, const char* oldPath, int newFolder, const char* newPath) {
    return renameName(oldFolder, oldPath, newFolder, newPath, 0);
}
int rename(const char* oldPath, const char* newPath) { return renameName(AT_FDCWD, oldPath, AT_FDCWD, newPath, 0); }
int linkat(int oldFolder, const char* oldPath, int newFolder, const char* newPath, int flags) {
    return linkName(oldFolder, oldPath, newFolder, newPath, flags);
}
int link(const char* oldPath, const char* newPath) { return linkName(AT_FDCWD, oldPath, AT_FDCWD, newPath, 0); }
int unlinkat(int folder, const char* path, int flags) { return removeName(folder, path, flags); }
int unlink(const char* path) { return removeName(AT_FDCWD, path, 0); }
int rmdir(const char* path) { return removeName(AT_FDCWD, path, AT_REMOVEDIR); }
int mkdirat(int folder, const char* path, mode_t mode) { return makeFolder(folder, path, mode); }
int mkdir(const char* path, mode_t mode) { return makeFolder(AT_FDCWD, path, mode); }
int symlinkat(const char* target, int folder, const char* path) { return makeSymlink(target, folder, path); }
int symlink(const char* target, const char* path) { return makeSymlink(target, AT_FDCWD, path); }

}  // extern "C"
