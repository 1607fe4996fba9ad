// MoveFileExW on real files and folders: replacing or keeping a target, non-ASCII names, failures.
#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Moves files and folders within one temp folder with MoveFileExW and checks the result through
// the file helpers. Each test builds its own entries, moves them, then looks at both the old and
// the new name, since a move that copied or lost something would show at one of them. Refused
// moves are gathered in one table, which pairs each combination of source, target and flags with
// its error.
class MoveFile : public TempFolder {};

TEST_F(MoveFile, ReplacesAnExistingFileWhenAsked) {
    write_file(std_path(u"new"), "new bytes");
    write_file(std_path(u"current"), "old");
    ASSERT_TRUE(MoveFileExW(windows_path(u"new").c_str(), windows_path(u"current").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(read_file(std_path(u"current")), "new bytes");
    EXPECT_FALSE(entry_exists(std_path(u"new")));
}

TEST_F(MoveFile, KeepsAnExistingFileWithoutReplace) {
    write_file(std_path(u"new"), "new bytes");
    write_file(std_path(u"current"), "old");
    // MOVEFILE_WRITE_THROUGH concerns when the call returns, and gives no leave to replace.
    EXPECT_FALSE(MoveFileExW(windows_path(u"new").c_str(), windows_path(u"current").c_str(), MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(read_file(std_path(u"current")), "old");
    EXPECT_EQ(read_file(std_path(u"new")), "new bytes");
}

// With no target in the way, no flag may change the outcome.
TEST_F(MoveFile, MovesToAFreeNameWithAnyFlags) {
    const DWORD flagSets[] = {0,
                              MOVEFILE_REPLACE_EXISTING,
                              MOVEFILE_COPY_ALLOWED,
                              MOVEFILE_WRITE_THROUGH,
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH,
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH};
    write_file(std_path(u"a"), "bytes");
    for (const DWORD flags : flagSets) {
        // Each round moves the file there and back, so the next flags again find "a" present and
        // "b" free. A failed move would upset the later rounds, hence ASSERT.
        ASSERT_TRUE(MoveFileExW(windows_path(u"a").c_str(), windows_path(u"b").c_str(), flags)) << flags;
        ASSERT_TRUE(MoveFileExW(windows_path(u"b").c_str(), windows_path(u"a").c_str(), flags)) << flags;
    }
    EXPECT_EQ(read_file(std_path(u"a")), "bytes");
    EXPECT_FALSE(entry_exists(std_path(u"b")));
}

TEST_F(MoveFile, FailsAsWindowsDoes) {
    write_file(std_path(u"file"), "bytes");
    // The inner folder has to exist for the last case below: a target in a missing folder would be
    // a missing path instead of a folder moved into itself.
    make_folder(std_path(u"folder/inner"));
    make_folder(std_path(u"other"));
    struct Case {
        const char* what;
        std::u16string from;
        std::u16string to;
        DWORD flags;
        DWORD error;
    };
    // A missing name and a missing folder on the way to it have separate errors. An existing
    // target without the replace flag gives ERROR_ALREADY_EXISTS, whether files or folders are
    // involved. With the flag a folder as target is still refused, now with ERROR_ACCESS_DENIED,
    // even if it is empty.
    const Case cases[] = {
        {"missing source", windows_path(u"missing"), windows_path(u"x"), 0, ERROR_FILE_NOT_FOUND},
        {"source in a missing folder", windows_path(u"missing/file"), windows_path(u"x"), 0, ERROR_PATH_NOT_FOUND},
        {"target in a missing folder", windows_path(u"file"), windows_path(u"missing/x"), 0, ERROR_PATH_NOT_FOUND},
        {"file onto a folder", windows_path(u"file"), windows_path(u"other"), 0, ERROR_ALREADY_EXISTS},
        {"file replacing a folder", windows_path(u"file"), windows_path(u"other"), MOVEFILE_REPLACE_EXISTING,
         ERROR_ACCESS_DENIED},
        {"folder onto a folder", windows_path(u"folder"), windows_path(u"other"), 0, ERROR_ALREADY_EXISTS},
        {"folder replacing a folder", windows_path(u"folder"), windows_path(u"other"), MOVEFILE_REPLACE_EXISTING,
         ERROR_ACCESS_DENIED},
        {"folder onto a file", windows_path(u"folder"), windows_path(u"file"), 0, ERROR_ALREADY_EXISTS},
        {"folder into itself", windows_path(u"folder"), windows_path(u"folder/inner/x"), 0, ERROR_INVALID_PARAMETER},
    };
    // The cases share the same three entries, so a move that wrongly succeeded would also disturb
    // the cases after it.
    for (const Case& c : cases) {
        // Several neighbouring cases expect the same code, so a leftover one could pass for a new
        // one.
        SetLastError(0);
        EXPECT_FALSE(MoveFileExW(c.from.c_str(), c.to.c_str(), c.flags)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    EXPECT_EQ(read_file(std_path(u"file")), "bytes");
    EXPECT_TRUE(entry_exists(std_path(u"folder/inner")));
    EXPECT_TRUE(entry_exists(std_path(u"other")));
}

TEST_F(MoveFile, MovesAFolderWithItsContent) {
    make_folder(std_path(u"folder"));
    write_file(std_path(u"folder/file"), "bytes");
    // The replace flag is refused for a folder only when the target exists; here the name is free
    // and the flag does no harm.
    ASSERT_TRUE(MoveFileExW(windows_path(u"folder").c_str(), windows_path(u"moved").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(read_file(std_path(u"moved/file")), "bytes");
    EXPECT_FALSE(entry_exists(std_path(u"folder")));
}

TEST_F(MoveFile, LeavesANameMovedOntoItself) {
    write_file(std_path(u"file"), "bytes");
    // The name counts as its own target, yet even without the replace flag this is a success and
    // not ERROR_ALREADY_EXISTS. DWORD{0} gives the braced list one element type, which its
    // deduction needs.
    for (const DWORD flags : {DWORD{0}, MOVEFILE_REPLACE_EXISTING}) {
        EXPECT_TRUE(MoveFileExW(windows_path(u"file").c_str(), windows_path(u"file").c_str(), flags)) << flags;
    }
    EXPECT_EQ(read_file(std_path(u"file")), "bytes");
}

TEST_F(MoveFile, MovesNamesBeyondAscii) {
    // Four UTF-16 units before the extension, as the last character is a surrogate pair; in UTF-8
    // they are 9 bytes. A conversion that handled units one by one would break the name.
    const std::u16string from = u"\u00e4\u20ac\U0001D11E.txt";
    const std::u16string to = u"\U0001D11E \u00e4.bin";
    write_file(std_path(from), "bytes");
    ASSERT_TRUE(MoveFileExW(windows_path(from).c_str(), windows_path(to).c_str(), 0));
    EXPECT_EQ(read_file(std_path(to)), "bytes");
    EXPECT_FALSE(entry_exists(std_path(from)));
}

TEST_F(MoveFile, MovesAReadOnlyFileAndKeepsItReadOnly) {
    write_file(std_path(u"file"), "bytes");
    make_read_only(std_path(u"file"));
    // Being read-only protects the content of a file, not its name, so the source can be moved,
    // and the attribute goes with it.
    ASSERT_TRUE(MoveFileExW(windows_path(u"file").c_str(), windows_path(u"moved").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_NE(GetFileAttributesW(windows_path(u"moved").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

}  // namespace
}  // namespace win32
