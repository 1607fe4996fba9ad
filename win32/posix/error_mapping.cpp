// POSIX errno values in Windows terms: GetLastError numbers and the Windows runtime's errno.
#include "win32/posix/error_mapping.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "win32/errors.h"
#include "win32/posix/path_mapping.h"

namespace win32::posix {
namespace {

// Windows tells a missing name (2) from a missing folder on the way to it (3).
bool folderOfTargetExists(std::string_view posixPath) {
    // stat follows links, so a link to a folder counts as a folder. A stat that fails for whatever
    // reason counts as a missing one.
    struct stat status {};
    return ::stat(posixFolderOf(posixPath).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// One row of the table that runtimeErrnoFromErrno searches from the top: the platform's own errno
// constant and the runtime's number for it.
struct RuntimeNumber {
    int linuxValue;
    int windowsValue;
};

// Where Linux has two names for one value (EAGAIN/EWOULDBLOCK, ENOTSUP/EOPNOTSUPP), the
// first entry wins.
constexpr RuntimeNumber kRuntimeNumbers[] = {
    {EPERM, 1}, {ENOENT, 2}, {ESRCH, 3}, {EINTR, 4}, {EIO, 5}, {ENXIO, 6}, {E2BIG, 7},
    {ENOEXEC, 8}, {EBADF, 9}, {ECHILD, 10}, {EAGAIN, 11}, {ENOMEM, 12}, {EACCES, 13},
    {EFAULT, 14}, {EBUSY, 16}, {EEXIST, 17}, {EXDEV, 18}, {ENODEV, 19}, {ENOTDIR, 20},
    {EISDIR, 21}, {EINVAL, 22}, {ENFILE, 23}, {EMFILE, 24}, {ENOTTY, 25}, {EFBIG, 27},
    {ENOSPC, 28}, {EDQUOT, 28}, {ESPIPE, 29}, {EROFS, 30}, {EMLINK, 31}, {EPIPE, 32},
    {EDOM, 33}, {ERANGE, 34}, {EDEADLK, 36}, {ENAMETOOLONG, 38}, {ENOLCK, 39}, {ENOSYS, 40},
    {ENOTEMPTY, 41}, {EILSEQ, 42}, {EADDRINUSE, 100}, {EADDRNOTAVAIL, 101},
    {EAFNOSUPPORT, 102}, {EALREADY, 103}, {EBADMSG, 104}, {ECANCELED, 105},
    {ECONNABORTED, 106}, {ECONNREFUSED, 107}, {ECONNRESET, 108}, {EDESTADDRREQ, 109},
    {EHOSTUNREACH, 110}, {EIDRM, 111}, {EINPROGRESS, 112}, {EISCONN, 113}, {ELOOP, 114},
    {EMSGSIZE, 115}, {ENETDOWN, 116}, {ENETRESET, 117}, {ENETUNREACH, 118}, {ENOBUFS, 119},
    {ENODATA, 120}, {ENOLINK, 121}, {ENOMSG, 122}, {ENOPROTOOPT, 123}, {ENOSR, 124},
    {ENOSTR, 125}, {ENOTCONN, 126}, {ENOTRECOVERABLE, 127}, {ENOTSOCK, 128}, {ENOTSUP, 129},
    {EOPNOTSUPP, 130}, {EOVERFLOW, 132}, {EOWNERDEAD, 133}, {EPROTO, 134},
    {EPROTONOSUPPORT, 135}, {EPROTOTYPE, 136}, {ETIME, 137}, {ETIMEDOUT, 138}, {ETXTBSY, 139},
    {EWOULDBLOCK, 140},
};

// The runtime's EOTHER, for the values it has no name for.
constexpr int kRuntimeOther = 131;

}  // namespace

// The path matters only for ENOENT, where the file system is asked again after the failure. If
// /a/b/c is missing, the answer is ERROR_FILE_NOT_FOUND while /a/b is a folder, else
// ERROR_PATH_NOT_FOUND.
DWORD windowsErrorFromErrno(int posixErrno, std::string_view posixPath) {
    switch (posixErrno) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return folderOfTargetExists(posixPath) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EBUSY:
        case ETXTBSY: return ERROR_SHARING_VIOLATION;
        case EEXIST: return ERROR_ALREADY_EXISTS;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case EROFS: return ERROR_WRITE_PROTECT;
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case EIO: return ERROR_IO_DEVICE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        // An errno without a case of its own still has to give a failure, never ERROR_SUCCESS,
        // since callers such as deleteFile return this value as their result.
        default: return ERROR_GEN_FAILURE;
    }
}

DWORD windowsErrorForFolder(int posixErrno, std::string_view posixPath) {
    // ENOTDIR can mean the path itself or something before it. If /a/f is a file, stat succeeds on
    // /a/f and gives ERROR_DIRECTORY; on /a/f/sub it fails, and the general mapping gives
    // ERROR_PATH_NOT_FOUND.
    if (posixErrno == ENOTDIR) {
        struct stat status {};
        // The copy into a string supplies the terminating zero that a string_view does not
        // promise.
        if (::stat(std::string(posixPath).c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) return ERROR_DIRECTORY;
    }
    return windowsErrorFromErrno(posixErrno, posixPath);
}

// The two numberings part for many values: Linux's EDEADLK is 35 and becomes 36, so an errno must
// not be passed on unmapped.
int runtimeErrnoFromErrno(int posixErrno) {
    if (posixErrno == 0) return 0;
    for (const RuntimeNumber& number : kRuntimeNumbers) {
        if (number.linuxValue == posixErrno) return number.windowsValue;
    }
    return kRuntimeOther;
}

// Swaps one errno for another before the lookup, so that the numbers themselves stay in
// kRuntimeNumbers alone: ENOTDIR ends as 2, EISDIR and ETXTBSY as 13.
int runtimeErrnoOfOpen(int posixErrno) {
    switch (posixErrno) {
        case ENOTDIR: return runtimeErrnoFromErrno(ENOENT);
        case EISDIR:
        case ETXTBSY: return runtimeErrnoFromErrno(EACCES);
        default: return runtimeErrnoFromErrno(posixErrno);
    }
}

// Takes a Windows error, not an errno. The two invalid-argument errors give 22 and whatever else
// comes in gives 2.
int runtimeErrnoOfPathError(DWORD windowsError) {
    const bool invalid = windowsError == ERROR_INVALID_NAME || windowsError == ERROR_INVALID_PARAMETER;
    return runtimeErrnoFromErrno(invalid ? EINVAL : ENOENT);
}

}  // namespace win32::posix
