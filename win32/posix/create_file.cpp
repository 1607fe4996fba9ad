// CreateFileW for the ways the program opens files: a query handle that follows links and
// allows folders (FILE_FLAG_BACKUP_SEMANTICS), the same on the link itself
// (FILE_FLAG_OPEN_REPARSE_POINT), and any of GENERIC_READ, GENERIC_WRITE and DELETE of an
// existing file under the sharing rules. Anything else is refused with
// ERROR_INVALID_PARAMETER. FlushFileBuffers syncs a handle opened for writing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/file_information.h"
#include "win32/posix/kernel_object.h"
#include "win32/posix/path_mapping.h"
#include "win32/posix/share_mode.h"

namespace win32 {
namespace {

// Access rights a query handle may carry: none, or the extended attributes.
constexpr DWORD kQueryAccess = FILE_READ_EA;
constexpr DWORD kKnownFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
constexpr DWORD kDataAccess = GENERIC_READ | GENERIC_WRITE | DELETE;

// The open(2) flags for a request, or -1 when it is not one of the ways served. A handle
// that does not read is opened for reading too where it can be, to carry its claim.
int openFlagsFor(DWORD desiredAccess, DWORD creationDisposition, DWORD flags) {
    if (creationDisposition != OPEN_EXISTING) return -1;
    const DWORD openFlags = flags & 0xFFFF0000;
    if ((openFlags & ~kKnownFlags) != 0) return -1;
    if ((openFlags & FILE_FLAG_BACKUP_SEMANTICS) != 0 && (desiredAccess & ~kQueryAccess) == 0)
        return O_PATH | O_CLOEXEC | ((openFlags & FILE_FLAG_OPEN_REPARSE_POINT) != 0 ? O_NOFOLLOW : 0);
    if (openFlags != 0 || desiredAccess == 0 || (desiredAccess & ~kDataAccess) != 0) return -1;
    return ((desiredAccess & GENERIC_WRITE) != 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY | O_CLOEXEC;
}

}  // namespace

HANDLE CreateFileW(const char16_t* fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES*,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
    const int openFlags = openFlagsFor(desiredAccess, creationDisposition, flagsAndAttributes);
    if (openFlags < 0) return posix::failWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    const std::optional<std::string> path = posix::toPosixPathOrSetLastError(fileName);
    if (!path) return INVALID_HANDLE_VALUE;
    auto file = std::make_unique<posix::FileDescriptor>(posix::openClaimable(path->c_str(), openFlags),
                                                        (openFlags & O_PATH) != 0 ? 0 : desiredAccess);
    if (file->get() < 0) return posix::failWith(posix::windowsErrorFromErrno(errno, *path), INVALID_HANDLE_VALUE);
    struct stat status {};
    // Reading a folder takes FILE_FLAG_BACKUP_SEMANTICS on Windows, and a read-only file
    // refuses every writer, also one the POSIX rights would let in.
    if ((openFlags & O_PATH) == 0 && ::fstat(file->get(), &status) == 0 &&
        (S_ISDIR(status.st_mode) || ((openFlags & O_WRONLY) != 0 && (status.st_mode & S_IWUSR) == 0))) {
        return posix::failWith(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    if ((openFlags & O_PATH) == 0) {
        const DWORD sharing = posix::claimSharing(file->get(), posix::accessKinds(desiredAccess),
                                                  posix::sharedKinds(shareMode));
        if (sharing != ERROR_SUCCESS) return posix::failWith(sharing, INVALID_HANDLE_VALUE);
    }
    return posix::toHandle(file.release());
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* fileSize) {
    const auto* descriptor = posix::fromHandle<posix::FileDescriptor>(file);
    if (descriptor == nullptr) return posix::failWith(ERROR_INVALID_HANDLE);
    if (fileSize == nullptr) return posix::failWith(ERROR_INVALID_PARAMETER);
    struct stat status {};
    if (::fstat(descriptor->get(), &status) != 0) return posix::failWith(posix::windowsErrorFromErrno(errno));
    // Folders and links have no data of their own on Windows.
    fileSize->QuadPart = S_ISREG(status.st_mode) ? static_cast<std::int64_t>(status.st_size) : 0;
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
    const auto* descriptor = posix::fromHandle<posix::FileDescriptor>(file);
    if (descriptor == nullptr) return posix::failWith(ERROR_INVALID_HANDLE);
    if (information == nullptr) return posix::failWith(ERROR_INVALID_PARAMETER);
    struct stat status {};
    if (::fstat(descriptor->get(), &status) != 0) return posix::failWith(posix::windowsErrorFromErrno(errno));
    const std::uint64_t size = S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
    const auto device = static_cast<std::uint64_t>(status.st_dev);
    const auto index = static_cast<std::uint64_t>(status.st_ino);
    DWORD attributes = S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    if ((status.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    *information = BY_HANDLE_FILE_INFORMATION{attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes,
                                              posix::toFileTime(status.st_ctim),
                                              posix::toFileTime(status.st_atim),
                                              posix::toFileTime(status.st_mtim),
                                              // The device number stands for the volume.
                                              static_cast<DWORD>(device ^ (device >> 32)),
                                              static_cast<DWORD>(size >> 32),
                                              static_cast<DWORD>(size),
                                              static_cast<DWORD>(status.st_nlink),
                                              static_cast<DWORD>(index >> 32),
                                              static_cast<DWORD>(index)};
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    const auto* descriptor = posix::fromHandle<posix::FileDescriptor>(file);
    if (descriptor == nullptr) return posix::failWith(ERROR_INVALID_HANDLE);
    // Windows flushes only through a handle with write access.
    const int status = ::fcntl(descriptor->get(), F_GETFL);
    if (status < 0 || (status & O_PATH) != 0 || (status & O_ACCMODE) == O_RDONLY) {
        return posix::failWith(ERROR_ACCESS_DENIED);
    }
    if (::fsync(descriptor->get()) != 0) return posix::failWith(posix::windowsErrorFromErrno(errno));
    return TRUE;
}

}  // namespace win32
