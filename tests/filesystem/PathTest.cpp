// Paths parsed from Windows and generic text, rendered, normalized, split and joined.
#include "filesystem/path.h"

#include <utf8.h>

#include <gtest/gtest.h>

#include "tests/support/PathPrinter.h"

namespace veltrane::filesystem {
namespace {

using Names = std::vector<std::string>;

// One input with three separately checked views of its result. The rendering alone would not be
// enough: a root can be lost in it, as when "\\foo" and "foo" both render as "foo".
struct ParseCase {
    const char* text;
    std::string root;
    Names components;
    const char* native;  // native_string() of the result
};

TEST(Path, FromWindowsString) {
    // A drive's colon is not part of the root, and "C:foo" comes out as if it were "C:\\foo". Only
    // two backslashes make a share: "//server/share" has an empty root and becomes relative, as
    // does a single leading backslash. Empty parts and "." are dropped, and the digit in "1:x"
    // counts as a drive.
    const ParseCase cases[] = {
        {"C:\\Users\\me\\AppData", "C", {"Users", "me", "AppData"}, "C:\\Users\\me\\AppData"},
        {"C:\\", "C", {}, "C:"},
        {"C:foo", "C", {"foo"}, "C:\\foo"},
        {"\\\\server\\share", "\\\\", {"server", "share"}, "\\\\server\\share"},
        {"\\foo", "", {"foo"}, "foo"},
        {"//server/share", "", {"server", "share"}, "server\\share"},
        {"x/./y//z/", "", {"x", "y", "z"}, "x\\y\\z"},
        {"1:x", "1", {"x"}, "1:\\x"},
        {"", "", {}, "."},
        {"\\", "", {}, "."},
    };
    for (const ParseCase& c : cases) {
        const path p = path::from_windows_string(c.text);
        EXPECT_EQ(p.root(), c.root) << c.text;
        EXPECT_EQ(p.components(), c.components) << c.text;
        EXPECT_EQ(p.native_string(), c.native) << c.text;
    }
}

TEST(Path, GenericTextAndItsInverse) {
    // The constructor takes a leading slash as the root itself, while generic_string() writes a
    // slash, the root, then a slash before each component. Root "/" with x and y therefore gives
    // "/" + "/" + "/x/y", and from_generic_string() reads the part after the first slash as the
    // root.
    const path p("/x/y");
    EXPECT_EQ(p.root(), "/");
    EXPECT_EQ(p.components(), (Names{"x", "y"}));
    EXPECT_EQ(p.generic_string(), "///x/y");
    EXPECT_EQ(path::from_generic_string("///x/y"), p);
    EXPECT_EQ(path::from_generic_string("//"), path(Names{}, "/"));
    EXPECT_EQ(path(Names{}, "/").generic_string(), "//");

    // Generic text splits at slashes only, so the backslash stays inside one name. The native
    // rendering no longer shows this and could not be parsed back to the same path.
    const path backslash("a\\b");
    EXPECT_EQ(backslash.components(), (Names{"a\\b"}));
    EXPECT_EQ(backslash.native_string(), "a\\b");

    const path drive = path::from_generic_string("/C/Users/me");
    EXPECT_EQ(drive.root(), "C");
    EXPECT_EQ(drive.components(), (Names{"Users", "me"}));
    EXPECT_EQ(drive.native_string(), "C:\\Users\\me");
    EXPECT_EQ(path::from_generic_string("/C"), path(Names{}, "C"));
    EXPECT_EQ(path::from_generic_string("a/b"), path(Names{"a", "b"}, ""));
    EXPECT_EQ(path::from_generic_string(""), path());
}

TEST(Path, EmptyPath) {
    const path empty;
    EXPECT_EQ(empty.generic_string(), "");
    EXPECT_EQ(empty.native_string(), ".");
    EXPECT_EQ(empty.filename(), "");
    EXPECT_EQ(path(""), empty);
}

TEST(Path, Normalized) {
    struct Case { path in; path out; };
    // A ".." cancels the name before it, but not another "..". In "x/y/../../.." the first two
    // cancel y and x and the third is kept, since a relative path may climb. Under a root there is
    // nothing above, so it is dropped. The last case is built from components to bring a "." past
    // the parsers.
    const Case cases[] = {
        {path("x/./y/../z"), path("x/z")},
        {path("x/y/../../.."), path(Names{".."}, "")},
        {path::from_windows_string("C:\\..\\..\\x"), path::from_windows_string("C:\\x")},
        {path("../x"), path("../x")},
        {path("a/b/../../c"), path("c")},
        {path("../../a/.."), path("../..")},
        {path(Names{"a", ".", "b"}, "C"), path(Names{"a", "b"}, "C")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.in.normalized(), c.out) << c.in.generic_string();
}

TEST(Path, ParentAndFilename) {
    // The root is the last thing to go: the parent of "C:\\x" is the bare root, whose parent is
    // the empty path. A bare root also serves as its own filename.
    EXPECT_EQ(path::from_windows_string("C:\\x").parent_path(), path(Names{}, "C"));
    EXPECT_EQ(path::from_windows_string("C:\\").parent_path(), path());
    EXPECT_EQ(path::from_windows_string("C:\\dir\\file.txt").filename(), "file.txt");
    EXPECT_EQ(path::from_windows_string("C:\\").filename(), "C");
}

TEST(Path, Join) {
    // A right side with a root replaces the left one. Plain text on the right is read as generic
    // syntax, so "a\\b" adds one component where the parsed "y\\z" adds two.
    const path cx = path::from_windows_string("C:\\x");
    EXPECT_EQ(cx / path::from_windows_string("D:\\y"), path::from_windows_string("D:\\y"));
    EXPECT_EQ(cx / path::from_windows_string("y\\z"), path::from_windows_string("C:\\x\\y\\z"));
    EXPECT_EQ(cx / "y/z", path::from_windows_string("C:\\x\\y\\z"));
    EXPECT_EQ(cx / "/abs", path("/abs"));
    EXPECT_EQ((cx / "a\\b").components(), (Names{"x", "a\\b"}));
    EXPECT_EQ((cx / ".brickfall" / "updateLog.txt").native_string(),
              "C:\\x\\.brickfall\\updateLog.txt");
}

TEST(Path, WideConstructorUsesWindowsSyntax) {
    const path p(u"C:\\Temp\\ä€𝄞\\f");
    EXPECT_EQ(p.root(), "C");
    EXPECT_EQ(p.components(), (Names{"Temp", "\xC3\xA4\xE2\x82\xAC\xF0\x9D\x84\x9E", "f"}));
    // A high surrogate with no low one after it has no UTF-8 form, so the conversion throws
    // instead of substituting a character.
    EXPECT_THROW(path(std::u16string{u'C', u':', 0xD800}), utf8::invalid_utf16);
}

TEST(Path, GenericRoundTripAndTmpSuffix) {
    const path cases[] = {
        path(Names{"a", "b.exe"}, "C"), path(Names{}, "C"), path(Names{"x"}, "/"),
        path(Names{"srv", "share"}, "\\\\"), path(Names{"rel", "name"}, ""),
        path(Names{"ä€𝄞", "a b"}, "D"),
    };
    EXPECT_EQ(path::from_generic_string(path(Names{}, "/").generic_string()), path(Names{}, "/"));
    for (const path& p : cases) {
        EXPECT_EQ(path::from_generic_string(p.generic_string()), p) << p.generic_string();
        // Text appended to the generic form must extend the last name and leave the parent alone.
        // For the bare root, "/C.tmp" gives the root "C.tmp", which still agrees because a bare
        // root is its own filename.
        const path tmp = path::from_generic_string(p.generic_string() + ".tmp");
        EXPECT_EQ(tmp.parent_path(), p.parent_path()) << p.generic_string();
        EXPECT_EQ(tmp.filename(), p.filename() + ".tmp") << p.generic_string();
    }
}

}  // namespace
}  // namespace veltrane::filesystem
