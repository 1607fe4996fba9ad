// Listing a folder with FindFirstFileW and FindNextFileW, and the errors of what is no folder.
#include <map>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Creates entries on disk and checks what a search finds there. list() drives one whole search and
// returns the entries keyed by name, so the tests of successful listings don't depend on the order
// of the results. The tests of failing searches call FindFirstFileW directly, because list()
// counts an invalid handle as a test failure. Entries are created through std_path and searched
// for through windows_path, which name the same place.
class FindFile : public TempFolder {
protected:
    // Every entry the search for pattern returns, by name, after the end was reached.
    std::map<std::u16string, WIN32_FIND_DATAW> list(const std::u16string& pattern) {
        std::map<std::u16string, WIN32_FIND_DATAW> entries;
        WIN32_FIND_DATAW data{};
        const HANDLE search = FindFirstFileW(pattern.c_str(), &data);
        EXPECT_NE(search, INVALID_HANDLE_VALUE) << GetLastError();
        // EXPECT_NE above doesn't stop the function, and neither FindNextFileW nor FindClose may
        // be given an invalid handle.
        if (search == INVALID_HANDLE_VALUE) return entries;
        // FindFirstFileW has already filled data with the first entry, so it is stored before the
        // next one is asked for.
        do {
            entries[data.cFileName] = data;
        } while (FindNextFileW(search, &data));
        // FindNextFileW returns FALSE both at the end and on an error; only the last error tells a
        // complete listing from a broken one.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        // The end stays the end.
        EXPECT_FALSE(FindNextFileW(search, &data));
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(search));
        return entries;
    }
};

TEST_F(FindFile, ListsEveryEntryWithDotAndDotDot) {
    write_file(std_path(u"a.txt"), "abc");
    // These three characters take 2, 3 and 4 bytes in UTF-8, and the last is a surrogate pair in
    // UTF-16.
    write_file(std_path(u"\u00e4\u20ac\U0001D11E"), "");
    make_folder(std_path(u"sub"));
    const auto entries = list(windows_path(u"*"));
    // Three created entries plus "." and ".." make five.
    ASSERT_EQ(entries.size(), 5u);
    for (const auto* name : {u".", u"..", u"a.txt", u"\u00e4\u20ac\U0001D11E", u"sub"})
        EXPECT_EQ(entries.count(name), 1u) << std::u16string(name).size();
    EXPECT_NE(entries.at(u".").dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(entries.at(u"sub").dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    const WIN32_FIND_DATAW& file = entries.at(u"a.txt");
    EXPECT_EQ(file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // The size is split into two 32-bit halves; "abc" gives low 3 and high 0.
    EXPECT_EQ(file.nFileSizeLow, 3u);
    EXPECT_EQ(file.nFileSizeHigh, 0u);

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(windows_path(u"a.txt").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(file.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwLowDateTime);
    EXPECT_EQ(file.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwHighDateTime);
    EXPECT_EQ(file.dwFileAttributes, data.dwFileAttributes);
}

TEST_F(FindFile, AnEmptyFolderHasDotAndDotDot) {
    make_folder(std_path(u"empty"));
    const auto entries = list(windows_path(u"empty/*"));
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.count(u"."), 1u);
    EXPECT_EQ(entries.count(u".."), 1u);
}

TEST_F(FindFile, AcceptsTheForwardSlash) {
    make_folder(std_path(u"folder"));
    write_file(std_path(u"folder/file"), "");
    std::u16string pattern = windows_path(u"folder");
    // The slash is added after windows_path has run, so it reaches the search unchanged.
    pattern += u"/*";
    EXPECT_EQ(list(pattern).count(u"file"), 1u);
}

TEST_F(FindFile, AMissingFolderIsAMissingPath) {
    for (const auto* name : {u"missing/*", u"missing/deeper/*"}) {
        WIN32_FIND_DATAW data{};
        // Clears the code left by the previous round, which would otherwise satisfy the check
        // below.
        SetLastError(0);
        EXPECT_EQ(FindFirstFileW(windows_path(name).c_str(), &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    }
}

TEST_F(FindFile, AFileIsNoFolderToSearch) {
    write_file(std_path(u"file"), "");
    WIN32_FIND_DATAW data{};
    EXPECT_EQ(FindFirstFileW(windows_path(u"file/*").c_str(), &data), INVALID_HANDLE_VALUE);
    // The exact code is left open; any error but success passes.
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
}

}  // namespace
}  // namespace win32
