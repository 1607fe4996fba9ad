// CopyFileW, SetFileAttributesW and flushing a file opened for writing: Windows (under Wine)
// and our POSIX layer must agree.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Each test seeds real files in the fixture's folder through the support helpers, works on them by
// their Windows names through the Win32 calls, and reads the folder back through the helpers. That
// checks what is on disk as well as the returned result. Refusals are checked in three parts: the
// return value, GetLastError, and that the files involved are as before.
class CopyFile : public TempFolder {};

TEST_F(CopyFile, CopiesEveryByteAndKeepsTheSource) {
    std::string bytes;
    // Since 13 is odd, i * 13 runs through all 256 byte values before repeating. The content thus
    // holds zero bytes and line ends, and a copy that stopped at a zero or translated text would
    // differ.
    for (int i = 0; i < 300000; ++i) bytes += static_cast<char>(i * 13);
    write_file(std_path(u"\u00e4\u20ac\U0001D11E"), bytes);
    ASSERT_TRUE(CopyFileW(windows_path(u"\u00e4\u20ac\U0001D11E").c_str(), windows_path(u"copy").c_str(), TRUE))
        << GetLastError();
    EXPECT_EQ(read_file(std_path(u"copy")), bytes);
    EXPECT_EQ(read_file(std_path(u"\u00e4\u20ac\U0001D11E")), bytes);
}

TEST_F(CopyFile, ReplacesAnExistingNameOnlyWhenAsked) {
    write_file(std_path(u"new"), "new");
    write_file(std_path(u"old"), "old");
    // TRUE makes an existing target an error, and the target must keep its old bytes; the same
    // call with FALSE then replaces them.
    EXPECT_FALSE(CopyFileW(windows_path(u"new").c_str(), windows_path(u"old").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(read_file(std_path(u"old")), "old");
    ASSERT_TRUE(CopyFileW(windows_path(u"new").c_str(), windows_path(u"old").c_str(), FALSE)) << GetLastError();
    EXPECT_EQ(read_file(std_path(u"old")), "new");
}

TEST_F(CopyFile, FailsAsWindowsDoes) {
    write_file(std_path(u"file"), "bytes");
    struct Case {
        std::u16string_view from;
        std::u16string_view to;
        DWORD error;
    };
    // A missing last name and a missing folder before it give different errors, and the folder may
    // be missing on either side. Copying a file onto itself fails although FALSE allows replacing.
    const Case cases[] = {
        {u"missing", u"copy", ERROR_FILE_NOT_FOUND},
        {u"missing/file", u"copy", ERROR_PATH_NOT_FOUND},
        {u"file", u"missing/copy", ERROR_PATH_NOT_FOUND},
        {u"file", u"file", ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        // Two neighbouring rows expect the same error, so the value is cleared to keep one row's
        // code from satisfying the next.
        SetLastError(0);
        EXPECT_FALSE(CopyFileW(windows_path(c.from).c_str(), windows_path(c.to).c_str(), FALSE));
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.from.begin(), c.from.end());
    }
    EXPECT_FALSE(entry_exists(std_path(u"copy")));
    EXPECT_EQ(read_file(std_path(u"file")), "bytes");
}

TEST_F(CopyFile, ReadOnlyAttributeComesAndGoesAndGuardsTheFile) {
    write_file(std_path(u"file"), "bytes");
    ASSERT_TRUE(SetFileAttributesW(windows_path(u"file").c_str(), FILE_ATTRIBUTE_READONLY)) << GetLastError();
    EXPECT_NE(GetFileAttributesW(windows_path(u"file").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_FALSE(DeleteFileW(windows_path(u"file").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // FILE_ATTRIBUTE_NORMAL means no other attribute is set, so this clears read-only and lets the
    // deletion below succeed.
    ASSERT_TRUE(SetFileAttributesW(windows_path(u"file").c_str(), FILE_ATTRIBUTE_NORMAL)) << GetLastError();
    EXPECT_EQ(GetFileAttributesW(windows_path(u"file").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(DeleteFileW(windows_path(u"file").c_str())) << GetLastError();

    SetLastError(0);
    EXPECT_FALSE(SetFileAttributesW(windows_path(u"file").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(CopyFile, AFileOpenedForWritingFlushesAndKeepsItsBytes) {
    write_file(std_path(u"file"), "bytes");
    // OPEN_EXISTING neither creates nor truncates, which is why the five bytes must still be there
    // after the flush and close.
    const HANDLE file = CreateFileW(windows_path(u"file").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_TRUE(FlushFileBuffers(file)) << GetLastError();
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(read_file(std_path(u"file")), "bytes");
}

}  // namespace
}  // namespace win32
