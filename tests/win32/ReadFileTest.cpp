// ReadFile and SetFilePointerEx on real files: pieces at offsets, past 4 GiB, at the end, and
// their failures.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/scoped_handle.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Each test writes a small file into the fixture's temp folder, opens it through the Win32 layer,
// then moves the pointer and reads through two wrappers. The wrappers turn a failed call into a
// value, -1 or "failed", and leave the last error for the test to check. The pointer belongs to
// the handle, so each expected value depends on the moves and reads before it.
constexpr std::int64_t k4GiB = std::int64_t{1} << 32;

class ReadFileTest : public TempFolder {
protected:
    FileHandle open(std::u16string_view name, DWORD access) const {
        return FileHandle(CreateFileW(windows_path(name).c_str(), access,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    }
};

// Moves the pointer and returns where it now is, or -1.
std::int64_t seek(const FileHandle& file, std::int64_t distance, DWORD method) {
    LARGE_INTEGER to{};
    to.QuadPart = distance;
    LARGE_INTEGER now{};
    // -2 is neither a position nor the failure value, so a call that succeeds without storing the
    // new position shows up as a mismatch.
    now.QuadPart = -2;
    if (!SetFilePointerEx(file.get(), to, &now, method)) return -1;
    return now.QuadPart;
}

// Up to count bytes at the pointer; "failed" when ReadFile fails.
std::string read(const FileHandle& file, DWORD count) {
    std::string bytes(count, '\xFF');
    // An impossible count: a successful call that left it alone would give a string one byte too
    // long.
    DWORD got = count + 1;
    if (!ReadFile(file.get(), bytes.data(), count, &got, nullptr)) return "failed";
    bytes.resize(got);
    return bytes;
}

TEST_F(ReadFileTest, ReadsPiecesWhereThePointerIsMoved) {
    write_file(std_path(u"\u00e4\u20ac\U0001D11E"), "0123456789");
    const FileHandle file = open(u"\u00e4\u20ac\U0001D11E", GENERIC_READ);
    ASSERT_TRUE(file.valid()) << GetLastError();
    EXPECT_EQ(read(file, 3), "012");
    EXPECT_EQ(seek(file, 5, FILE_BEGIN), 5);
    EXPECT_EQ(read(file, 2), "56");
    // Reading "56" left the pointer at 7, and 7 - 4 = 3.
    EXPECT_EQ(seek(file, -4, FILE_CURRENT), 3);
    EXPECT_EQ(read(file, 1), "3");
    EXPECT_EQ(seek(file, -2, FILE_END), 8);
    EXPECT_EQ(read(file, 4), "89");
    EXPECT_EQ(read(file, 4), "");
    // Moving past the end succeeds, and a read there succeeds with no bytes.
    EXPECT_EQ(seek(file, 20, FILE_BEGIN), 20);
    EXPECT_EQ(read(file, 4), "");
}

TEST_F(ReadFileTest, ReadsPast4GiB) {
    write_file(std_path(u"large"), "0123456789");
    // The added part reads as zeros, so the digits at the start are the only other bytes.
    std::filesystem::resize_file(std_path(u"large"), k4GiB + 16);
    const FileHandle file = open(u"large", GENERIC_READ);
    ASSERT_TRUE(file.valid()) << GetLastError();
    // A pointer cut to 32 bits would read the digits at the start.
    EXPECT_EQ(seek(file, k4GiB + 2, FILE_BEGIN), k4GiB + 2);
    EXPECT_EQ(read(file, 8), std::string(8, '\0'));
    EXPECT_EQ(seek(file, -4, FILE_END), k4GiB + 12);
    // Only 4 of the 8 bytes asked for lie before the end at 4 GiB + 16.
    EXPECT_EQ(read(file, 8), std::string(4, '\0'));
}

TEST_F(ReadFileTest, FailsAsWindowsDoes) {
    write_file(std_path(u"file"), "0123456789");
    const FileHandle writer = open(u"file", GENERIC_WRITE);
    ASSERT_TRUE(writer.valid()) << GetLastError();
    SetLastError(0);
    EXPECT_EQ(read(writer, 4), "failed");
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    const FileHandle reader = open(u"file", GENERIC_READ);
    ASSERT_TRUE(reader.valid()) << GetLastError();
    EXPECT_EQ(seek(reader, 4, FILE_BEGIN), 4);
    for (const DWORD method : {FILE_BEGIN, FILE_CURRENT, FILE_END}) {
        SetLastError(0);
        // With the pointer at 4 and 10 bytes in the file, -11 leads to -11, -7 and -1, negative
        // from each origin.
        EXPECT_EQ(seek(reader, -11, method), -1) << method;
        EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK) << method;
    }
    SetLastError(0);
    EXPECT_EQ(seek(reader, 0, 3), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A refused move leaves the pointer where it was.
    EXPECT_EQ(read(reader, 2), "45");
}

}  // namespace
}  // namespace win32
