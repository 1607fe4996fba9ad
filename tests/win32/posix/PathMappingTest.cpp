// Windows text to POSIX paths and back: drive Z: as the root, relative text, rejected names.
#include "win32/posix/path_mapping.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"

namespace win32::posix {
namespace {

// Checks the translation between Windows path text and POSIX paths in both directions, mostly from
// tables of literal cases. Absolute text is compared with fixed results, relative text with the
// process's current directory joined to the expected tail. That directory is state the tests
// share, so the fixture that moves into a deleted folder has to return to the old one before a
// later test reads it.
std::string currentDirectory() {
    char buffer[4096];
    // getcwd gives null when it fails, as it does in a removed directory, and callers then get an
    // empty string.
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

std::string underCurrentDirectory(const std::string& relative) {
    const std::string cwd = currentDirectory();
    // The root already ends with its slash, so "a/b" under "/" becomes "/a/b" and not "//a/b". An
    // empty tail leaves a trailing slash, the form expected for a bare "Z:".
    return cwd == "/" ? "/" + relative : cwd + "/" + relative;
}

TEST(PathMapping, DriveZIsThePosixRoot) {
    struct Case {
        std::u16string_view windows;
        std::string posix;
    };
    // The rows also fix the clean-up rules: repeated separators collapse, ".." stops at the root,
    // one trailing separator survives, and dots and spaces at the end of a name are dropped, so
    // "b. ." becomes "b".
    const Case cases[] = {
        {u"Z:\\a\\b", "/a/b"},
        {u"Z:/a/b", "/a/b"},
        {u"z:\\a\\b", "/a/b"},
        {u"Z:\\", "/"},
        {u"Z:/", "/"},
        {u"\\a\\b", "/a/b"},
        {u"/a/b", "/a/b"},
        {u"\\\\?\\Z:\\a\\b", "/a/b"},
        {u"\\\\?\\z:\\", "/"},
        {u"Z:\\a\\\\b//c", "/a/b/c"},
        {u"Z:\\a\\..\\b", "/b"},
        {u"Z:\\..\\..", "/"},
        {u"Z:\\a\\.\\b\\", "/a/b/"},
        {u"Z:\\a\\b. .", "/a/b"},
        // A colon names a stream on Windows; here it is part of the name.
        {u"Z:\\a:b", "/a:b"},
        {u"Z:\\\u00e4\\\u20ac\\\U0001D11E", "/\xc3\xa4/\xe2\x82\xac/\xf0\x9d\x84\x9e"},
    };
    for (const Case& c : cases) {
        DWORD error = 0;
        const auto posix = toPosixPath(c.windows, error);
        ASSERT_TRUE(posix) << c.posix << " error " << error;
        EXPECT_EQ(*posix, c.posix);
    }
}

TEST(PathMapping, RelativeTextResolvesAgainstTheCurrentDirectory) {
    struct Case {
        std::u16string_view windows;
        std::string relative;
    };
    // "Z:a" has a drive but no separator after the colon, which makes it relative: it resolves to
    // the current directory plus "/a", not to "/a".
    const Case cases[] = {
        {u"a\\b", "a/b"}, {u"a/b", "a/b"}, {u"Z:a", "a"}, {u"z:a\\b", "a/b"}, {u".\\a", "a"},
    };
    for (const Case& c : cases) {
        DWORD error = 0;
        const auto posix = toPosixPath(c.windows, error);
        ASSERT_TRUE(posix) << c.relative;
        EXPECT_EQ(*posix, underCurrentDirectory(c.relative));
    }
    DWORD error = 0;
    EXPECT_EQ(toPosixPath(u".", error), currentDirectory());
    // The current directory of a drive ends with a separator, as on Windows.
    EXPECT_EQ(toPosixPath(u"Z:", error), underCurrentDirectory(""));
}

TEST(PathMapping, FailsWhereWindowsFindsNothingOrRejectsTheName) {
    struct Case {
        std::u16string_view windows;
        DWORD error;
    };
    // A lone surrogate cannot be written as a universal character name in a literal, so it is
    // appended as a code unit. Both strings must outlive the table, whose views point into them.
    const std::u16string unpaired = std::u16string(u"Z:\\a") + char16_t(0xD800);
    const std::u16string control = std::u16string(u"Z:\\a") + char16_t(0x1);
    // The error tells the kinds of failure apart: a drive other than Z: or empty text is a missing
    // path, two leading separators of either kind name a server, and a forbidden character or
    // component is an invalid name.
    const Case cases[] = {
        {u"C:\\a", ERROR_PATH_NOT_FOUND},
        {u"c:a", ERROR_PATH_NOT_FOUND},
        {u"Y:\\", ERROR_PATH_NOT_FOUND},
        {u"\\\\?\\C:\\a", ERROR_PATH_NOT_FOUND},
        {u"\\\\server\\share\\a", ERROR_BAD_NETPATH},
        {u"//server/share", ERROR_BAD_NETPATH},
        {u"\\\\?\\UNC\\server\\share", ERROR_BAD_NETPATH},
        {u"", ERROR_PATH_NOT_FOUND},
        {u"Z:\\a?b", ERROR_INVALID_NAME},
        {u"Z:\\a*", ERROR_INVALID_NAME},
        {u"Z:\\a|b", ERROR_INVALID_NAME},
        {unpaired, ERROR_INVALID_NAME},
        {control, ERROR_INVALID_NAME},
        // No file system takes "." or ".." for a name: "..." leaves "..", \\?\ keeps both.
        {u"Z:\\tmp\\x\\...\\y", ERROR_INVALID_NAME},
        {u"/...\\y", ERROR_INVALID_NAME},
        {u"\\\\?\\Z:\\tmp\\x\\..\\y", ERROR_INVALID_NAME},
        {u"\\\\?\\Z:\\.\\tmp", ERROR_INVALID_NAME},
        // After \\?\ "/" separates nothing, and two separators leave an empty name.
        {u"\\\\?\\Z:\\tmp/x", ERROR_INVALID_NAME},
        {u"\\\\?\\Z:\\tmp\\\\x", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        DWORD error = 0;
        EXPECT_FALSE(toPosixPath(c.windows, error));
        // The label narrows each unit to one byte, which is enough to recognise the ASCII part of
        // a row.
        EXPECT_EQ(error, c.error) << std::string(c.windows.begin(), c.windows.end());
    }
}

// The current directory is on Z:, so only relative text on Z: reads it; the rest resolves
// even when the current directory is gone.
class PathMappingInRemovedFolder : public veltrane::testing::TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        // Saved before the move, because once the folder is removed the current directory can no
        // longer be read.
        original_ = currentDirectory();
        veltrane::testing::make_folder(std_path("gone"));
        ASSERT_EQ(::chdir(std_path("gone").c_str()), 0);
        ASSERT_EQ(::rmdir(std_path("gone").c_str()), 0);
    }
    void TearDown() override {
        // Going back first lets the base class's teardown run from a directory that still exists.
        EXPECT_EQ(::chdir(original_.c_str()), 0);
        TempFolder::TearDown();
    }

private:
    std::string original_;
};

TEST_F(PathMappingInRemovedFolder, OnlyRelativeTextOnZNeedsTheCurrentDirectory) {
    struct Case {
        std::u16string_view windows;
        std::optional<std::u16string> full;
    };
    // A drive other than Z: is accepted here, since completing "C:a\b" to "C:\a\b" touches no
    // POSIX path; toPosixPath refuses the same drive. The letter's case is kept as given.
    const Case cases[] = {
        {u"\\a\\b", u"Z:\\a\\b"},
        {u"/a/../b/", u"Z:\\b\\"},
        {u"z:\\a", u"z:\\a"},
        {u"C:a\\b", u"C:\\a\\b"},
        {u"a", std::nullopt},
        {u"z:a", std::nullopt},
        {u"Z:", std::nullopt},
    };
    for (const Case& c : cases) {
        DWORD error = ERROR_SUCCESS;
        EXPECT_EQ(fullWindowsPath(c.windows, error), c.full) << c.windows.size();
        if (!c.full) {
            EXPECT_NE(error, static_cast<DWORD>(ERROR_SUCCESS)) << c.windows.size();
        }
    }
}

TEST(PathMapping, PosixPathsComeBackOnDriveZ) {
    EXPECT_EQ(toWindowsPath("/a/b"), u"Z:\\a\\b");
    EXPECT_EQ(toWindowsPath("/"), u"Z:\\");
    EXPECT_EQ(toWindowsPath("/\xc3\xa4/\xe2\x82\xac\xf0\x9d\x84\x9e"), u"Z:\\\u00e4\\\u20ac\U0001D11E");
    // The byte 0xFF is never valid UTF-8 and turns into the replacement character, so the original
    // byte cannot be recovered from the result.
    EXPECT_EQ(toWindowsPath("/a\xff"), u"Z:\\a\uFFFD");
    EXPECT_EQ(toWindowsPath("a/b"), u"a\\b");
}

TEST(PathMapping, CurrentDirectoryInWindowsForm) {
    DWORD error = 0;
    EXPECT_EQ(currentWindowsDirectory(error), toWindowsPath(currentDirectory()));
}

TEST(PathMapping, RoundTripsThroughBothForms) {
    for (const std::string posix : {"/", "/a", "/a/b c/\xc3\xa4"}) {
        DWORD error = 0;
        EXPECT_EQ(toPosixPath(toWindowsPath(posix), error), posix);
    }
}

}  // namespace
}  // namespace win32::posix
