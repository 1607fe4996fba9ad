// What a HANDLE points to on POSIX: an owned kernel-object stand-in, released by
// CloseHandle through its virtual destructor and waited on by WaitForSingleObject.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "win32/errors.h"
#include "win32/posix/failure.h"
#include "win32/sync.h"
#include "win32/types.h"

namespace win32::posix {

class KernelObject {
public:
    virtual ~KernelObject() = default;
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    // WaitForSingleObject's answer for this object; most objects cannot be waited on.
    virtual DWORD wait(DWORD /*milliseconds*/) { return failWith(ERROR_INVALID_HANDLE, WAIT_FAILED); }
};

// An open file descriptor, closed with the object unless released. Closing keeps errno, so
// that a failing call's error outlives its cleanup.
class FileDescriptor final : public KernelObject {
public:
    // access: the Windows rights a handle was opened with, where they differ from what the
    // descriptor allows (a writer's descriptor also reads, to hold its sharing locks); 0
    // where the descriptor's own mode says it.
    explicit FileDescriptor(int fd, DWORD access = 0) : fd_(fd), access_(access) {}
    ~FileDescriptor() override {
        if (fd_ < 0) return;
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
    int get() const { return fd_; }
    DWORD access() const { return access_; }
    // Hands the descriptor on: the caller closes it.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
    DWORD access_;
};

inline HANDLE toHandle(KernelObject* object) { return object; }
// The object behind handle when it is a T, else null (also for null and INVALID_HANDLE_VALUE).
template <typename T>
T* fromHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    return dynamic_cast<T*>(static_cast<KernelObject*>(handle));
}

}  // namespace win32::posix
