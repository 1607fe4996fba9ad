// GetFileAttributesW and GetFileAttributesExW: kinds, read-only, sizes, last write times.
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Queries entries of a temporary folder through the plain and the extended attribute call. The
// tests make files and folders with the support helpers, then compare attribute bits, sizes and
// the write time with what they made. Where both calls are given the same name they must agree, in
// the attributes they return as in the error for a missing name.
class FileAttributes : public TempFolder {};

TEST_F(FileAttributes, TellFoldersFromFilesAndReadOnlyFromWritable) {
    make_folder(std_path(u"folder"));
    write_file(std_path(u"file"), "bytes");
    write_file(std_path(u"read-only \u00e4\u20ac\U0001D11E"), "bytes");
    make_read_only(std_path(u"read-only \u00e4\u20ac\U0001D11E"));
    struct Case {
        std::u16string_view name;
        bool folder;
        bool readOnly;
    };
    const Case cases[] = {
        {u"folder", true, false},
        {u"file", false, false},
        {u"read-only \u00e4\u20ac\U0001D11E", false, true},
    };
    for (const Case& c : cases) {
        const DWORD attributes = GetFileAttributesW(windows_path(c.name).c_str());
        // INVALID_FILE_ATTRIBUTES has all bits set, so without this stop a failed query would look
        // like a read-only folder in the bit tests below.
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, c.folder) << std::hex << attributes;
        EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, c.readOnly) << std::hex << attributes;
        EXPECT_EQ(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << std::hex << attributes;
    }
}

TEST_F(FileAttributes, MissingNamesTellTheMissingPart) {
    write_file(std_path(u"file"), "bytes");
    struct Case {
        std::u16string_view name;
        DWORD error;
    };
    // A file standing where a folder is needed counts as a missing path, just like a folder that
    // does not exist.
    const Case cases[] = {
        {u"missing", ERROR_FILE_NOT_FOUND},
        {u"missing/name", ERROR_PATH_NOT_FOUND},
        {u"file/name", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(windows_path(c.name).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.name.begin(), c.name.end());
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // Cleared a second time because both calls must give the same code; otherwise the first
        // call's error could pass for the second's.
        SetLastError(0);
        EXPECT_FALSE(GetFileAttributesExW(windows_path(c.name).c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.name.begin(), c.name.end());
    }
}

TEST_F(FileAttributes, ExtendedDataHasSizesAndTheLastWriteTime) {
    write_file(std_path(u"file"), "12345");
    make_folder(std_path(u"folder"));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(windows_path(u"file").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, GetFileAttributesW(windows_path(u"file").c_str()));
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    // 100-ns ticks since 1601: the file was written within the last minutes.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // 11644473600 is the number of seconds from 1601 to 1970, and a second has 10,000,000 ticks.
    // Unix time 0 thus becomes 116,444,736,000,000,000 ticks. The product needs 64 bits, hence the
    // cast before the sum.
    const auto nowTicks = (static_cast<std::uint64_t>(now) + 11644473600u) * 10000000u;
    const std::uint64_t written = fileTimeTicks(data.ftLastWriteTime);
    EXPECT_LT(written, nowTicks + 600u * 10000000u);
    EXPECT_GT(written, nowTicks - 600u * 10000000u);

    // The structure still holds the file's values, among them the size 5, so the zero expected
    // below shows that this call wrote the field anew.
    ASSERT_TRUE(GetFileAttributesExW(windows_path(u"folder").c_str(), GetFileExInfoStandard, &data));
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(data.nFileSizeLow, 0u);
}

TEST_F(FileAttributes, SizesBeyondFourGigabytesUseTheHighPart) {
    write_file(std_path(u"large"), "");
    std::filesystem::resize_file(std_path(u"large"), 5'000'000'000);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(windows_path(u"large").c_str(), GetFileExInfoStandard, &data));
    // The size is high * 2^32 + low: 5,000,000,000 = 1 * 4,294,967,296 + 705,032,704.
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, static_cast<DWORD>(5'000'000'000 - (1ull << 32)));
}

TEST_F(FileAttributes, ExtendedDataHasOneLevel) {
    write_file(std_path(u"file"), "bytes");
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // GetFileExInfoStandard is 0, so 1 is the first value past it; the enum type makes the cast
    // necessary. The file exists, which leaves the level as the only reason to fail.
    EXPECT_FALSE(GetFileAttributesExW(windows_path(u"file").c_str(), static_cast<GET_FILEEX_INFO_LEVELS>(1), &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace win32
