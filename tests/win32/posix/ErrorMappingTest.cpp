// Our POSIX layer's mapping of errno to the Windows error and to the runtime's errno.
#include "win32/posix/error_mapping.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"

namespace win32::posix {
namespace {

using namespace veltrane::testing;

// Several POSIX errors share one Windows error: EACCES, EPERM and EISDIR all become
// ERROR_ACCESS_DENIED, so the errno cannot be recovered from the result. ENOENT is not in this
// table because its answer depends on the path; the fixture below covers it.
TEST(ErrorMapping, ErrnoBecomesTheWindowsError) {
    struct Case {
        int posix;
        DWORD windows;
    };
    const Case cases[] = {
        {0, ERROR_SUCCESS},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},
        {EBUSY, ERROR_SHARING_VIOLATION},
        {ETXTBSY, ERROR_SHARING_VIOLATION},
        {EEXIST, ERROR_ALREADY_EXISTS},
        {EXDEV, ERROR_NOT_SAME_DEVICE},
        {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
        {EROFS, ERROR_WRITE_PROTECT},
        {ENOSPC, ERROR_DISK_FULL},
        {EDQUOT, ERROR_DISK_FULL},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {EIO, ERROR_IO_DEVICE},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EPIPE, ERROR_GEN_FAILURE},
        {ECONNRESET, ERROR_GEN_FAILURE},
    };
    for (const Case& c : cases) EXPECT_EQ(windowsErrorFromErrno(c.posix), c.windows) << c.posix;
}

class ErrorMappingOfMissingNames : public TempFolder {};

// The errno is ENOENT each time; the path's parent decides. If the parent is a folder, only the
// last name is missing, which is a missing file.
TEST_F(ErrorMappingOfMissingNames, TellsAMissingNameFromAMissingFolder) {
    const std::string folder = std_path().string();
    write_file(std_path(u"file"), "x");
    EXPECT_EQ(windowsErrorFromErrno(ENOENT, folder + "/missing"), ERROR_FILE_NOT_FOUND);
    // A trailing slash adds no empty last name: the parent is still the temp folder, not
    // "missing".
    EXPECT_EQ(windowsErrorFromErrno(ENOENT, folder + "/missing/"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(windowsErrorFromErrno(ENOENT, folder + "/missing/name"), ERROR_PATH_NOT_FOUND);
    // The parent exists but is a file, so it counts as a missing folder too.
    EXPECT_EQ(windowsErrorFromErrno(ENOENT, folder + "/file/name"), ERROR_PATH_NOT_FOUND);
    // The parent here is the root, which must not shrink to an empty path that looks missing.
    EXPECT_EQ(windowsErrorFromErrno(ENOENT, "/missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(windowsErrorFromErrno(ENOENT), ERROR_FILE_NOT_FOUND);
}

// The two numberings agree at first and then part. On Linux ELOOP is 40, which in the runtime's
// numbering is ENOSYS, so an errno passed through unchanged would name another error. Different
// errnos may also share a result: EDQUOT gives 28 like ENOSPC, and ENOTBLK and ESTALE both give
// 131.
TEST(ErrorMapping, ErrnoInTheWindowsRuntimeNumbering) {
    struct Case {
        int posix;
        int runtime;
    };
    const Case cases[] = {
        {0, 0},           {EPERM, 1},         {ENOENT, 2},       {EINTR, 4},
        {EAGAIN, 11},     {EACCES, 13},       {EEXIST, 17},      {EXDEV, 18},
        {EINVAL, 22},     {ENOSPC, 28},       {ERANGE, 34},      {EDEADLK, 36},
        {ENAMETOOLONG, 38}, {ENOLCK, 39},     {ENOSYS, 40},      {ENOTEMPTY, 41},
        {EILSEQ, 42},     {ECANCELED, 105},   {ELOOP, 114},      {ENOTSUP, 129},
        {EOVERFLOW, 132}, {ETIMEDOUT, 138},   {ETXTBSY, 139},    {EDQUOT, 28},
        {ENOTBLK, 131},   {ESTALE, 131},
    };
    for (const Case& c : cases) EXPECT_EQ(runtimeErrnoFromErrno(c.posix), c.runtime) << c.posix;
}

}  // namespace
}  // namespace win32::posix
