// Rules of Windows that Wine does not keep (it lets root write read-only files, and has no
// read-only folders), so only our POSIX layer can show them, and the ways of calling that
// the layer leaves out.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/runtime.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Runs the layer's file calls on real files and looks at them from both sides: tests mostly set up
// files through std_path with helpers or POSIX calls, then act on the same files through
// windows_path with the Win32 functions. The empty fixture takes its folder from TempFolder and
// gives the tests their suite name. The error is read straight after the failing call, before
// another call can change it. Where a refused call could have damaged a file, its bytes are read
// back as well.
class WindowsRules : public TempFolder {};

TEST_F(WindowsRules, MoveNeverReplacesAReadOnlyFileNorWithAFolder) {
    write_file(std_path(u"file"), "new");
    write_file(std_path(u"read-only"), "old");
    make_read_only(std_path(u"read-only"));
    make_folder(std_path(u"folder"));
    // MOVEFILE_REPLACE_EXISTING permits replacing a file, but does not override the target's
    // read-only state. A bare POSIX rename would succeed here, since it needs write permission on
    // the folder and not on the target.
    EXPECT_FALSE(
        MoveFileExW(windows_path(u"file").c_str(), windows_path(u"read-only").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_file(std_path(u"read-only")), "old");
    EXPECT_FALSE(
        MoveFileExW(windows_path(u"folder").c_str(), windows_path(u"file").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_file(std_path(u"file")), "new");
}

// The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID and
// sticky. If stat fails, the expectation is recorded and the zeroed status gives 0.
mode_t modeOf(const std::filesystem::path& p) {
    struct stat status {};
    EXPECT_EQ(::stat(p.c_str(), &status), 0);
    return status.st_mode & 07777;
}

TEST_F(WindowsRules, ReadOnlyTakesEveryWriteBitAndItsAbsenceGivesTheOwnersBack) {
    write_file(std_path(u"file"), "");
    std::filesystem::permissions(std_path(u"file"), std::filesystem::perms(0766));
    // Read-only clears the write bits of owner, group and others: 0766 without 0222 is 0544. The
    // extra 0x2 must not make the call fail.
    ASSERT_TRUE(SetFileAttributesW(windows_path(u"file").c_str(), FILE_ATTRIBUTE_READONLY | 0x2));
    EXPECT_EQ(modeOf(std_path(u"file")), 0544u);
    // Only the owner's bit returns: 0544 with 0200 is 0744, not the 0766 from before, as the
    // cleared bits of group and others are not remembered.
    ASSERT_TRUE(SetFileAttributesW(windows_path(u"file").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(modeOf(std_path(u"file")), 0744u);
    // Without the read-only bit the file stays writable, whatever other bits are passed.
    ASSERT_TRUE(SetFileAttributesW(windows_path(u"file").c_str(), 0x2 | 0x20));
    EXPECT_EQ(modeOf(std_path(u"file")), 0744u);
}

TEST_F(WindowsRules, ReadOnlyFilesAreNeitherDeletedNorWrittenNorCopiedOnto) {
    write_file(std_path(u"source"), "new");
    write_file(std_path(u"read-only"), "old");
    make_read_only(std_path(u"read-only"));
    EXPECT_FALSE(DeleteFileW(windows_path(u"read-only").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // OPEN_EXISTING neither creates nor empties the file, so the refusal comes from the access
    // asked for.
    EXPECT_EQ(CreateFileW(windows_path(u"read-only").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(CopyFileW(windows_path(u"source").c_str(), windows_path(u"read-only").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(read_file(std_path(u"read-only")), "old");
}

TEST_F(WindowsRules, ACopyKeepsThePermissionBitsAndTheLastWriteTime) {
    write_file(std_path(u"source"), "bytes");
    std::filesystem::permissions(std_path(u"source"), std::filesystem::perms(0750));
    // The first entry is the access time, the second the last write time. Its 123456700
    // nanoseconds are a whole number of 100-nanosecond Windows ticks, so no rounding to ticks can
    // alter it.
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456700}};
    ASSERT_EQ(::utimensat(AT_FDCWD, std_path(u"source").c_str(), times, 0), 0);
    ASSERT_TRUE(CopyFileW(windows_path(u"source").c_str(), windows_path(u"copy").c_str(), FALSE));
    struct stat copy {};
    ASSERT_EQ(::stat(std_path(u"copy").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 07777, 0750u);
    EXPECT_EQ(copy.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(copy.st_mtim.tv_nsec, 123456700);
}

TEST_F(WindowsRules, OnlyAHandleOpenedForWritingFlushes) {
    write_file(std_path(u"file"), "bytes");
    const HANDLE file = CreateFileW(windows_path(u"file").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // On Linux fsync accepts a descriptor opened only for reading, so the refusal has to come from
    // the layer's own check of the handle's access.
    EXPECT_FALSE(FlushFileBuffers(file));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(file);
    EXPECT_FALSE(FlushFileBuffers(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(WindowsRules, SearchingAFileIsNoFolderSearch) {
    write_file(std_path(u"file"), "");
    WIN32_FIND_DATAW data{};
    // The entry exists but is a file, which gives an error of its own rather than one for a
    // missing path.
    EXPECT_EQ(FindFirstFileW(windows_path(u"file/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

TEST_F(WindowsRules, AttributesFollowTheOwnersWriteBit) {
    write_file(std_path(u"file"), "");
    write_file(std_path(u"read-only"), "");
    make_read_only(std_path(u"read-only"));
    make_folder(std_path(u"read-only folder"));
    make_read_only(std_path(u"read-only folder"));
    // FILE_ATTRIBUTE_NORMAL stands alone, for a file with no other attribute; the folder below
    // combines its two bits instead.
    EXPECT_EQ(GetFileAttributesW(windows_path(u"file").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(windows_path(u"read-only").c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileAttributesW(windows_path(u"read-only folder").c_str()),
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY);
}

TEST_F(WindowsRules, ReadOnlyFilesRefuseEveryWriter) {
    write_file(std_path(u"read-only"), "bytes");
    make_read_only(std_path(u"read-only"));
    // Truncating, updating and appending are all refused. Since "wb" would empty the file on
    // opening, the read at the end also shows that the refusal came before any truncation.
    for (const auto* mode : {u"wb", u"r+b", u"ab"}) {
        // Cleared for each mode, so that an error left by the one before cannot pass for this
        // one's.
        errno = 0;
        EXPECT_EQ(_wfopen(windows_path(u"read-only").c_str(), mode), nullptr);
        EXPECT_EQ(errno, 13);
    }
    std::FILE* in = _wfopen(windows_path(u"read-only").c_str(), u"rb");
    ASSERT_NE(in, nullptr);
    win32::fclose(in);
    EXPECT_EQ(read_file(std_path(u"read-only")), "bytes");
}

TEST_F(WindowsRules, OtherDrivesAndServersDoNotExist) {
    struct Case {
        std::u16string_view path;
        DWORD error;
    };
    const Case cases[] = {
        {u"C:\\Windows", ERROR_PATH_NOT_FOUND},
        {u"\\\\server\\share\\file", ERROR_BAD_NETPATH},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(std::u16string(c.path).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), c.error);
        // This test creates no file x, yet the error expected is the one for the target's drive or
        // server.
        EXPECT_FALSE(MoveFileExW(windows_path(u"x").c_str(), std::u16string(c.path).c_str(), 0));
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(WindowsRules, OnlyTheProgramsWaysOfOpeningAreServed) {
    write_file(std_path(u"file"), "");
    struct Case {
        DWORD access;
        DWORD disposition;
        DWORD flags;
    };
    // The file exists, so these rows fail for their arguments and not for a missing file. They
    // vary the disposition, add an access right or pass a flag that is not served with that
    // access.
    const Case cases[] = {
        {GENERIC_WRITE, 2, FILE_ATTRIBUTE_NORMAL},
        {GENERIC_READ | FILE_READ_EA, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL},
        {GENERIC_READ, 2, FILE_ATTRIBUTE_NORMAL},
        {GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT},
        {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS},
        {0, OPEN_EXISTING, 0x40000000},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(CreateFileW(windows_path(u"file").c_str(), c.access, 0, nullptr, c.disposition, c.flags, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << std::hex << c.access << " " << c.flags;
    }
    WIN32_FIND_DATAW data{};
    // A pattern that picks names is refused as a parameter, while the bare * in the search above
    // got as far as finding that its folder was a file.
    EXPECT_EQ(FindFirstFileW(windows_path(u"*.txt").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace win32
