// ReadFile and SetFilePointerEx on a file descriptor's own offset, which the handle owns as
// a Windows file object owns its file pointer.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/kernel_object.h"

namespace win32 {
namespace {

// The open(2) status flags of a file handle's descriptor, or -1 with the last error set when
// the handle is not one of a file.
int statusOf(HANDLE file, const posix::FileDescriptor*& descriptor) {
    descriptor = posix::fromHandle<posix::FileDescriptor>(file);
    if (descriptor == nullptr) return posix::failWith(ERROR_INVALID_HANDLE, -1);
    const int status = ::fcntl(descriptor->get(), F_GETFL);
    if (status < 0) return posix::failWith(posix::windowsErrorFromErrno(errno), -1);
    return status;
}

}  // namespace

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newFilePointer, DWORD moveMethod) {
    const posix::FileDescriptor* descriptor = nullptr;
    const int status = statusOf(file, descriptor);
    if (status < 0) return FALSE;
    const int whence = moveMethod == FILE_BEGIN ? SEEK_SET : moveMethod == FILE_CURRENT ? SEEK_CUR
                       : moveMethod == FILE_END ? SEEK_END : -1;
    // A query handle has no file pointer here.
    if (whence < 0 || (status & O_PATH) != 0) return posix::failWith(ERROR_INVALID_PARAMETER);
    const off_t position = ::lseek(descriptor->get(), static_cast<off_t>(distance.QuadPart), whence);
    if (position < 0) {
        // The method is valid, so only a position before the start is refused as invalid.
        return posix::failWith(errno == EINVAL ? ERROR_NEGATIVE_SEEK : posix::windowsErrorFromErrno(errno));
    }
    if (newFilePointer != nullptr) newFilePointer->QuadPart = position;
    return TRUE;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped) {
    if (overlapped != nullptr || bytesRead == nullptr) return posix::failWith(ERROR_INVALID_PARAMETER);
    *bytesRead = 0;
    const posix::FileDescriptor* descriptor = nullptr;
    const int status = statusOf(file, descriptor);
    if (status < 0) return FALSE;
    const bool readable = descriptor->access() != 0 ? (descriptor->access() & GENERIC_READ) != 0
                                                    : (status & O_ACCMODE) != O_WRONLY;
    if ((status & O_PATH) != 0 || !readable) return posix::failWith(ERROR_ACCESS_DENIED);
    // Windows fills the buffer unless the file ends first; read(2) may stop sooner.
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (*bytesRead < bytesToRead) {
        const ssize_t got = ::read(descriptor->get(), bytes + *bytesRead, bytesToRead - *bytesRead);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return posix::failWith(posix::windowsErrorFromErrno(errno));
        if (got == 0) break;
        *bytesRead += static_cast<DWORD>(got);
    }
    return TRUE;
}

}  // namespace win32
