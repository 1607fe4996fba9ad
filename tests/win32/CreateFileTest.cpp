// CreateFileW's query and read handles on real files and folders, and its failures.
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Opens entries of a temporary folder and checks what their handles report. One fixture helper
// opens for reading with fixed arguments, the other takes access and flags from the test and
// shares everything. Both open existing names only, so a test creates its entries first. The
// handle then goes to sizeOf or DeviceIoControl, and the test that opened it closes it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class CreateFile : public TempFolder {
protected:
    // Passes no FILE_FLAG_BACKUP_SEMANTICS, without which Windows opens no folder; the "folder"
    // row of ReadingFailsAsWindowsDoes rests on that.
    HANDLE openForReading(std::u16string_view name) const {
        return CreateFileW(windows_path(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // An access of 0 asks for metadata only, not for the file's data. The caller must close the
    // handle.
    HANDLE openForQuery(std::u16string_view name, DWORD access, DWORD flags) const {
        return CreateFileW(windows_path(name).c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    }
};

// EXPECT_TRUE records a failure but does not return, so the size starts at zero to give a defined
// result even then.
std::int64_t sizeOf(HANDLE file) {
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(file, &size));
    return size.QuadPart;
}

TEST_F(CreateFile, ReadsTheSizeOfAFile) {
    write_file(std_path(u"\u00e4\u20ac\U0001D11E"), "12345");
    write_file(std_path(u"large"), "");
    // The length is above 2^32 = 4,294,967,296, so a size cut to 32 bits would come back as
    // 705,032,704.
    std::filesystem::resize_file(std_path(u"large"), 5'000'000'000);
    const HANDLE file = openForReading(u"\u00e4\u20ac\U0001D11E");
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(sizeOf(file), 5);
    EXPECT_TRUE(CloseHandle(file));
    const HANDLE large = openForReading(u"large");
    ASSERT_NE(large, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(sizeOf(large), 5'000'000'000);
    EXPECT_TRUE(CloseHandle(large));
}

TEST_F(CreateFile, ReadingFailsAsWindowsDoes) {
    make_folder(std_path(u"folder"));
    struct Case {
        std::u16string_view name;
        DWORD error;
    };
    // The folder exists, so its row expects a refusal, while the other two tell a missing name
    // from a missing parent.
    const Case cases[] = {
        {u"folder", ERROR_ACCESS_DENIED},
        {u"missing", ERROR_FILE_NOT_FOUND},
        {u"missing/file", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(openForReading(c.name), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.name.begin(), c.name.end());
    }
}

TEST_F(CreateFile, QueryHandlesOpenFilesAndFolders) {
    make_folder(std_path(u"folder"));
    write_file(std_path(u"file"), "123");
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target. These entries are no
    // links, so both flag sets must give the same results.
    for (const DWORD flags : {FILE_FLAG_BACKUP_SEMANTICS, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT}) {
        // The braced list needs a single element type, hence DWORD{0} and not a plain 0.
        for (const DWORD access : {DWORD{0}, FILE_READ_EA}) {
            const HANDLE folder = openForQuery(u"folder", access, flags);
            ASSERT_NE(folder, INVALID_HANDLE_VALUE) << GetLastError();
            EXPECT_EQ(sizeOf(folder), 0);
            EXPECT_TRUE(CloseHandle(folder));
            const HANDLE file = openForQuery(u"file", access, flags);
            ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
            EXPECT_EQ(sizeOf(file), 3);
            EXPECT_TRUE(CloseHandle(file));
        }
    }
    SetLastError(0);
    EXPECT_EQ(openForQuery(u"missing", 0, FILE_FLAG_BACKUP_SEMANTICS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(CreateFile, PlainFilesAndFoldersAreNoReparsePoints) {
    write_file(std_path(u"file"), "123");
    make_folder(std_path(u"folder"));
    for (const auto* name : {u"file", u"folder"}) {
        const HANDLE handle = openForQuery(name, FILE_READ_EA, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
        // This is the largest size reparse data can have, so a short buffer cannot be the reason
        // for the failure.
        unsigned char buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
        DWORD returned = 0;
        SetLastError(0);
        EXPECT_FALSE(DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &returned,
                                     nullptr));
        EXPECT_EQ(GetLastError(), ERROR_NOT_A_REPARSE_POINT);
        EXPECT_TRUE(CloseHandle(handle));
    }
}

TEST_F(CreateFile, ClosingNoHandleFails) {
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace win32
