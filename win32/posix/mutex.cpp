// Named mutexes: one file per name in a private folder. Every handle is an open file
// description holding a read lock on byte 0, so the object exists exactly while some
// handle is open, and the kernel drops the locks of a process that dies. A wait asks for the
// write lock, which the kernel grants the moment every other holder's lock has gone.
#include "win32/sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "win32/errors.h"
#include "win32/posix/byte_lock.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/kernel_object.h"
#include "win32/posix/lock_wait.h"

namespace win32 {
namespace {

// A type of its own, not a bare FileDescriptor, so that file calls refuse a mutex handle
// as Windows does. Closing the descriptor releases the lock. Ownership is counted per handle
// and only for ReleaseMutex's answer: here every handle is an owner to the others.
class Mutex final : public posix::KernelObject {
public:
    Mutex(int fd, bool owned) : file_(fd), owned_(owned ? 1 : 0) {}

    DWORD wait(DWORD milliseconds) override {
        // An unnamed mutex has no other handle to wait for.
        if (file_.get() >= 0) {
            // Waiters do not hold the object up for one another: this one gives its lock up
            // while it waits, so that the first to get the write lock owns the object and the
            // others wait for it in turn.
            if (posix::lockByte(file_.get(), F_OFD_SETLK, F_UNLCK, 0) != 0)
                return posix::failWith(posix::windowsErrorFromErrno(errno), WAIT_FAILED);
            const bool owns = posix::lockByteWithin(file_.get(), F_WRLCK, 0, milliseconds) == 0;
            const int failure = errno;
            // A holder's lock again: from the write lock atomically, so that others can open
            // the object again; else as an opener waits for it.
            if (posix::lockByte(file_.get(), owns ? F_OFD_SETLK : F_OFD_SETLKW, F_RDLCK, 0) != 0)
                return posix::failWith(posix::windowsErrorFromErrno(errno), WAIT_FAILED);
            if (!owns) {
                return failure == ETIMEDOUT ? WAIT_TIMEOUT
                                            : posix::failWith(posix::windowsErrorFromErrno(failure), WAIT_FAILED);
            }
        }
        ++owned_;
        return WAIT_OBJECT_0;
    }

    bool release() {
        if (owned_ == 0) return false;
        --owned_;
        return true;
    }

private:
    posix::FileDescriptor file_;
    unsigned owned_;
};

std::string objectFolderPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &status) == 0 && S_ISDIR(status.st_mode)) {
        return std::string(runtime) + "/veltrane-objects";
    }
    return "/tmp/veltrane-objects-" + std::to_string(::geteuid());
}

// Opened, not looked up by name, so that the folder checked is the folder used. Another
// user's folder, a shared one or a link in its place would let others take or fake names.
std::unique_ptr<posix::FileDescriptor> openObjectFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return posix::failWith(posix::windowsErrorFromErrno(errno, path), nullptr);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(errno == ELOOP || errno == ENOTDIR ? ERROR_ACCESS_DENIED
                                                        : posix::windowsErrorFromErrno(errno, path));
        return nullptr;
    }
    auto folder = std::make_unique<posix::FileDescriptor>(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) return posix::failWith(posix::windowsErrorFromErrno(errno, path), nullptr);
    if (status.st_uid != ::geteuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return posix::failWith(ERROR_ACCESS_DENIED, nullptr);
    }
    return folder;
}

}  // namespace

HANDLE CreateMutexA(SECURITY_ATTRIBUTES*, BOOL initialOwner, const char* name) {
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_SUCCESS);
        return posix::toHandle(new Mutex(-1, initialOwner != FALSE));
    }
    if (std::strchr(name, '/') != nullptr) return posix::failWith(ERROR_INVALID_NAME, nullptr);
    const std::string folderPath = objectFolderPath();
    const std::unique_ptr<posix::FileDescriptor> folder = openObjectFolder(folderPath);
    if (!folder) return nullptr;

    const std::string path = folderPath + "/" + name;
    const int fd = ::openat(folder->get(), name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return posix::failWith(posix::windowsErrorFromErrno(errno, path), nullptr);
    posix::FileDescriptor file(fd);

    const bool isNew = posix::lockByte(fd, F_OFD_SETLK, F_WRLCK, 0) == 0;
    if (!isNew && errno != EAGAIN && errno != EACCES)
        return posix::failWith(posix::windowsErrorFromErrno(errno, path), nullptr);
    // A new object downgrades atomically, so nobody sees the name free in between. An
    // existing one waits for its creator's downgrade, and for a traditional write lock of
    // another program to go.
    if (posix::lockByte(fd, isNew ? F_OFD_SETLK : F_OFD_SETLKW, F_RDLCK, 0) != 0)
        return posix::failWith(posix::windowsErrorFromErrno(errno, path), nullptr);
    SetLastError(isNew ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return posix::toHandle(new Mutex(file.release(), isNew && initialOwner != FALSE));
}

BOOL ReleaseMutex(HANDLE handle) {
    Mutex* mutex = posix::fromHandle<Mutex>(handle);
    if (mutex == nullptr) return posix::failWith(ERROR_INVALID_HANDLE);
    return mutex->release() ? TRUE : posix::failWith(ERROR_NOT_OWNER);
}

}  // namespace win32
