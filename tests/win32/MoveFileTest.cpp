#include <gtest/gtest.h>

#include "tests/win32/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

class MoveFile : public testing::TempFolderTest {};

TEST_F(MoveFile, ReplacesAnExistingFileWhenAsked) {
    writeFile(u"new", "new bytes");
    writeFile(u"current", "old");
    ASSERT_TRUE(MoveFileExW(inFolder(u"new").c_str(), inFolder(u"current").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(readFile(u"current"), "new bytes");
    EXPECT_FALSE(exists(u"new"));
}

TEST_F(MoveFile, KeepsAnExistingFileWithoutReplace) {
    writeFile(u"new", "new bytes");
    writeFile(u"current", "old");
    EXPECT_FALSE(MoveFileExW(inFolder(u"new").c_str(), inFolder(u"current").c_str(), MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(readFile(u"current"), "old");
    EXPECT_EQ(readFile(u"new"), "new bytes");
}

TEST_F(MoveFile, MovesToAFreeNameWithAnyFlags) {
    const DWORD flagSets[] = {0,
                              MOVEFILE_REPLACE_EXISTING,
                              MOVEFILE_COPY_ALLOWED,
                              MOVEFILE_WRITE_THROUGH,
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH,
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH};
    writeFile(u"a", "bytes");
    for (const DWORD flags : flagSets) {
        ASSERT_TRUE(MoveFileExW(inFolder(u"a").c_str(), inFolder(u"b").c_str(), flags)) << flags;
        ASSERT_TRUE(MoveFileExW(inFolder(u"b").c_str(), inFolder(u"a").c_str(), flags)) << flags;
    }
    EXPECT_EQ(readFile(u"a"), "bytes");
    EXPECT_FALSE(exists(u"b"));
}

TEST_F(MoveFile, FailsAsWindowsDoes) {
    writeFile(u"file", "bytes");
    makeFolder(u"folder/inner");
    makeFolder(u"other");
    struct Case {
        const char* what;
        std::u16string from;
        std::u16string to;
        DWORD flags;
        DWORD error;
    };
    const Case cases[] = {
        {"missing source", inFolder(u"missing"), inFolder(u"x"), 0, ERROR_FILE_NOT_FOUND},
        {"source in a missing folder", inFolder(u"missing/file"), inFolder(u"x"), 0, ERROR_PATH_NOT_FOUND},
        {"target in a missing folder", inFolder(u"file"), inFolder(u"missing/x"), 0, ERROR_PATH_NOT_FOUND},
        {"file onto a folder", inFolder(u"file"), inFolder(u"other"), 0, ERROR_ALREADY_EXISTS},
        {"file replacing a folder", inFolder(u"file"), inFolder(u"other"), MOVEFILE_REPLACE_EXISTING,
         ERROR_ACCESS_DENIED},
        {"folder onto a folder", inFolder(u"folder"), inFolder(u"other"), 0, ERROR_ALREADY_EXISTS},
        {"folder replacing a folder", inFolder(u"folder"), inFolder(u"other"), MOVEFILE_REPLACE_EXISTING,
         ERROR_ACCESS_DENIED},
        {"folder onto a file", inFolder(u"folder"), inFolder(u"file"), 0, ERROR_ALREADY_EXISTS},
        {"folder into itself", inFolder(u"folder"), inFolder(u"folder/inner/x"), 0, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(MoveFileExW(c.from.c_str(), c.to.c_str(), c.flags)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    EXPECT_EQ(readFile(u"file"), "bytes");
    EXPECT_TRUE(exists(u"folder/inner"));
    EXPECT_TRUE(exists(u"other"));
}

TEST_F(MoveFile, MovesAFolderWithItsContent) {
    makeFolder(u"folder");
    writeFile(u"folder/file", "bytes");
    ASSERT_TRUE(MoveFileExW(inFolder(u"folder").c_str(), inFolder(u"moved").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(readFile(u"moved/file"), "bytes");
    EXPECT_FALSE(exists(u"folder"));
}

TEST_F(MoveFile, LeavesANameMovedOntoItself) {
    writeFile(u"file", "bytes");
    for (const DWORD flags : {DWORD{0}, MOVEFILE_REPLACE_EXISTING}) {
        EXPECT_TRUE(MoveFileExW(inFolder(u"file").c_str(), inFolder(u"file").c_str(), flags)) << flags;
    }
    EXPECT_EQ(readFile(u"file"), "bytes");
}

TEST_F(MoveFile, MovesNamesBeyondAscii) {
    const std::u16string from = u"\u00e4\u20ac\U0001D11E.txt";
    const std::u16string to = u"\U0001D11E \u00e4.bin";
    writeFile(from, "bytes");
    ASSERT_TRUE(MoveFileExW(inFolder(from).c_str(), inFolder(to).c_str(), 0));
    EXPECT_EQ(readFile(to), "bytes");
    EXPECT_FALSE(exists(from));
}

TEST_F(MoveFile, MovesAReadOnlyFileAndKeepsItReadOnly) {
    writeFile(u"file", "bytes");
    makeReadOnly(u"file");
    ASSERT_TRUE(MoveFileExW(inFolder(u"file").c_str(), inFolder(u"moved").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_NE(GetFileAttributesW(inFolder(u"moved").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

}  // namespace
}  // namespace win32
