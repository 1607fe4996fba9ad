// Reparse buffers and NT targets as crafted bytes and strings, and links on disk where the
// platform can make them.
#include "filesystem/windows/reparse_point.h"

#include <vector>

#include <gtest/gtest.h>

#include "veltrane/common/Utf.h"
#include "filesystem/error_code.h"
#include "filesystem/windows/win32_path.h"
#include "filesystem/windows/windows_filesystem.h"
#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace veltrane::filesystem {
namespace {

using namespace veltrane::testing;

// The two ways read_reparse_link refuses a buffer: the first for bytes that do not fit the layout,
// the second for a tag that is no link.
const error_code kInvalidArgument = make_portable_error(portable_error::invalid_argument);
const error_code kNotSupported = make_portable_error(portable_error::not_supported);

constexpr std::uint32_t kOtherTag = 0x9000001A;

// Low byte first, as Windows stores it: 0xFFFE becomes FE FF. Bits above the sixteenth are
// dropped, and the vector must already reach past at + 1.
void put_u16(std::vector<unsigned char>& bytes, std::size_t at, std::size_t value) {
    bytes[at] = static_cast<unsigned char>(value & 0xFF);
    bytes[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// The low half goes first, so 0x9000001A is stored as 1A 00 00 90.
void put_u32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
    put_u16(bytes, at, value & 0xFFFF);
    put_u16(bytes, at + 2, value >> 16);
}

// Two bytes for each UTF-16 unit and no terminator, since the length fields alone delimit the
// names. A character outside the basic plane takes two units.
void put_text(std::vector<unsigned char>& bytes, std::size_t at, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) put_u16(bytes, at + 2 * i, text[i]);
}

// A REPARSE_DATA_BUFFER as Windows lays it out: the print name first or second in the path
// buffer, which follows the flags of a symbolic link or directly the name fields otherwise.
std::vector<unsigned char> reparse_buffer(std::uint32_t tag, std::u16string_view substitute,
                                          std::u16string_view print, bool print_first = false,
                                          std::uint32_t flags = 0) {
    // The fixed part is 16 bytes: tag, length, reserved field and four 16-bit name fields. A
    // symbolic link has 4 more bytes of flags before its path buffer.
    const std::size_t path_buffer = tag == win32::IO_REPARSE_TAG_SYMLINK ? 20 : 16;
    const std::size_t names = 2 * (substitute.size() + print.size());
    std::vector<unsigned char> bytes(path_buffer + names, 0);
    const std::size_t substitute_offset = print_first ? 2 * print.size() : 0;
    const std::size_t print_offset = print_first ? 0 : 2 * substitute.size();
    put_u32(bytes, 0, tag);
    // The stored length leaves out the first 8 bytes, which are the tag, this length and the
    // reserved field. A 44-byte buffer stores 36.
    put_u16(bytes, 4, bytes.size() - 8);
    put_u16(bytes, 8, substitute_offset);
    put_u16(bytes, 10, 2 * substitute.size());
    put_u16(bytes, 12, print_offset);
    put_u16(bytes, 14, 2 * print.size());
    if (tag == win32::IO_REPARSE_TAG_SYMLINK) put_u32(bytes, 16, flags);
    put_text(bytes, path_buffer + substitute_offset, substitute);
    put_text(bytes, path_buffer + print_offset, print);
    return bytes;
}

TEST(ReparseBuffer, ReadsTheSubstituteNameOfBothLayouts) {
    struct Case {
        std::vector<unsigned char> bytes;
        reparse_link_kind kind;
        std::u16string target;
    };
    // The target must be the substitute name with its NT prefix still on it, as stripping is left
    // to nt_target_to_win32. Where the two names differ, a reader that took the print name would
    // fail. An empty name is well formed.
    const Case cases[] = {
        {reparse_buffer(win32::IO_REPARSE_TAG_SYMLINK, u"\\??\\C:\\data\\file", u"C:\\data\\file"),
         reparse_link_kind::symlink, u"\\??\\C:\\data\\file"},
        {reparse_buffer(win32::IO_REPARSE_TAG_SYMLINK, u"\\??\\C:\\ä€𝄞", u"C:\\ä€𝄞", true),
         reparse_link_kind::symlink, u"\\??\\C:\\ä€𝄞"},
        {reparse_buffer(win32::IO_REPARSE_TAG_SYMLINK, u"..\\other", u"..\\other", false,
                        win32::SYMLINK_FLAG_RELATIVE),
         reparse_link_kind::symlink, u"..\\other"},
        {reparse_buffer(win32::IO_REPARSE_TAG_MOUNT_POINT, u"\\??\\D:\\target", u"D:\\target"),
         reparse_link_kind::mount_point, u"\\??\\D:\\target"},
        {reparse_buffer(win32::IO_REPARSE_TAG_MOUNT_POINT,
                        u"\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\", u"", true),
         reparse_link_kind::mount_point, u"\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\"},
        {reparse_buffer(win32::IO_REPARSE_TAG_SYMLINK, u"", u""), reparse_link_kind::symlink, u""},
    };
    for (const Case& c : cases) {
        error_code ec;
        const std::optional<reparse_link> link = read_reparse_link(c.bytes.data(), c.bytes.size(), ec);
        // Stops the test here, because the checks below dereference the result.
        ASSERT_TRUE(link) << ec.message();
        EXPECT_EQ(link->kind, c.kind);
        EXPECT_EQ(to_utf8(link->target), to_utf8(c.target));
        EXPECT_FALSE(ec);
        EXPECT_TRUE(reparse_tag(c.bytes.data(), c.bytes.size()));
        EXPECT_TRUE(is_link_tag(*reparse_tag(c.bytes.data(), c.bytes.size())));
    }
}

TEST(ReparseBuffer, OtherTagsAreNotSupported) {
    // Apart from its tag this is a well-formed buffer in the mount point layout, so the refusal
    // can only be due to the tag. reparse_tag still reports that tag, since it does not judge it.
    const std::vector<unsigned char> bytes = reparse_buffer(kOtherTag, u"\\??\\C:\\x", u"");
    error_code ec;
    EXPECT_FALSE(read_reparse_link(bytes.data(), bytes.size(), ec));
    EXPECT_EQ(ec, kNotSupported);
    EXPECT_FALSE(is_link_tag(kOtherTag));
    EXPECT_EQ(reparse_tag(bytes.data(), bytes.size()), kOtherTag);
}

// The name fields are not trusted: a name that reaches past the returned bytes, or bytes too
// few for the layout, are a malformed buffer.
TEST(ReparseBuffer, MalformedBuffersAreInvalidArguments) {
    const std::vector<unsigned char> symlink =
        reparse_buffer(win32::IO_REPARSE_TAG_SYMLINK, u"\\??\\C:\\x", u"C:\\x");
    const std::vector<unsigned char> mount =
        reparse_buffer(win32::IO_REPARSE_TAG_MOUNT_POINT, u"\\??\\C:\\x", u"", true);
    // Here the substitute name ends at the buffer's last byte, so removing one byte cuts it. In
    // the first buffer the same cut would only touch the print name.
    const std::vector<unsigned char> substitute_last =
        reparse_buffer(win32::IO_REPARSE_TAG_SYMLINK, u"\\??\\C:\\x", u"C:\\x", true);
    std::vector<unsigned char> long_name = symlink;
    // Offset 10 holds the substitute name's length. The value is even, so an odd byte count cannot
    // be the reason for the refusal.
    put_u16(long_name, 10, 0xFFFE);
    std::vector<unsigned char> far_offset = symlink;
    put_u16(far_offset, 8, 0xFFFE);
    std::vector<unsigned char> one_unit_over = mount;
    // The name is 16 bytes long and fills the mount point's path buffer exactly. Moved to offset 2
    // it ends at 18, one unit too far, although offset and length each fit by themselves.
    put_u16(one_unit_over, 8, 2);
    struct Case {
        const char* what;
        // A reference, so the buffers above must outlive the table. The size is kept apart from it
        // to let one buffer serve several cuts.
        const std::vector<unsigned char>& bytes;
        std::size_t size;
    };
    // The cuts sit just below a limit: 3 of the tag's 4 bytes, 19 of the 20 before a symbolic
    // link's path buffer, 15 of the 16 before a mount point's.
    const Case cases[] = {
        {"no bytes", symlink, 0},
        {"part of a tag", symlink, 3},
        {"symbolic link cut before its path buffer", symlink, 19},
        {"mount point cut before its path buffer", mount, 15},
        {"substitute name cut by one byte", substitute_last, substitute_last.size() - 1},
        {"length beyond the bytes", long_name, long_name.size()},
        {"offset beyond the bytes", far_offset, far_offset.size()},
        {"name shifted past the end", one_unit_over, one_unit_over.size()},
    };
    for (const Case& c : cases) {
        // Exactly the bytes the case allows, so that a read past them is caught by sanitizers.
        const std::vector<unsigned char> returned(c.bytes.begin(), c.bytes.begin() + c.size);
        error_code ec;
        EXPECT_FALSE(read_reparse_link(returned.data(), returned.size(), ec)) << c.what;
        EXPECT_EQ(ec, kInvalidArgument) << c.what;
    }
    EXPECT_FALSE(reparse_tag(symlink.data(), 3));
}

// What the call writes to standard error, with its result.
template <typename Call>
std::string stderr_of(Call call) {
    ::testing::internal::CaptureStderr();
    // The call's own return value is discarded, so callers pass a lambda that stores its result in
    // a captured variable.
    call();
    return ::testing::internal::GetCapturedStderr();
}

TEST(NtTargetToWin32, RewritesWhatHasAWin32Form) {
    struct Case {
        std::u16string in;
        std::u16string out;
    };
    const Case cases[] = {
        {u"\\??\\C:\\data\\file", u"C:\\data\\file"},
        {u"\\\\?\\C:\\x", u"C:\\x"},
        {u"\\??\\z:", u"z:"},
        {u"\\??\\UNC\\srv\\share\\dir", u"\\\\srv\\share\\dir"},
        {u"\\\\?\\unc\\srv\\share", u"\\\\srv\\share"},
        {u"\\??\\uNc\\", u"\\\\"},
        {u"..\\other", u"..\\other"},
        {u"file", u"file"},
        {u"ä€𝄞", u"ä€𝄞"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        std::u16string s = c.in;
        bool rewritten = false;
        // The string is rewritten in place, hence the copy of the constant case. Success must also
        // leave standard error empty.
        EXPECT_EQ(stderr_of([&] { rewritten = nt_target_to_win32(s); }), "");
        EXPECT_TRUE(rewritten);
        EXPECT_EQ(to_utf8(s), to_utf8(c.out));
    }
}

TEST(NtTargetToWin32, RefusesWhatHasNone) {
    // After the prefix there must be a letter and a colon, or UNC and a backslash. A digit is no
    // drive here, although path::from_windows_string accepts "1:x". These refusals are silent,
    // unlike those of the next test.
    const std::u16string cases[] = {
        u"\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\",
        u"\\??\\",
        u"\\??\\C",
        u"\\??\\1:\\x",
        u"\\??\\UNCx\\srv",
        u"\\\\?\\GLOBALROOT\\Device\\x",
    };
    for (const std::u16string& in : cases) {
        std::u16string s = in;
        bool rewritten = true;
        // Only the result and the silence are checked, so a caller should not count on what the
        // string holds after a refusal.
        EXPECT_EQ(stderr_of([&] { rewritten = nt_target_to_win32(s); }), "") << to_utf8(in);
        EXPECT_FALSE(rewritten) << to_utf8(in);
    }
}

TEST(NtTargetToWin32, ReportsAnAbsoluteNtPathItDoesNotKnow) {
    // A leading backslash without either prefix is absolute in the NT namespace, and this refusal
    // alone writes a message that names the path.
    for (const char* text : {"\\Device\\HarddiskVolume2\\x", "\\x", "\\"}) {
        // Widens each char to one UTF-16 unit, which is correct for ASCII text only.
        std::u16string s(text, text + std::char_traits<char>::length(text));
        bool rewritten = true;
        EXPECT_EQ(stderr_of([&] { rewritten = nt_target_to_win32(s); }),
                  std::string("We do not understand this absolute NT path : ") + text + "\n");
        EXPECT_FALSE(rewritten);
    }
}

constexpr const char* kCannotMakeLinks = "the platform cannot make symbolic links";

// Links are made through the standard library under std_path and examined through our_path of the
// same name, so the code under test does not check its own work.
class Links : public TempFolder {
protected:
    // Makes a symbolic link; false where the platform cannot.
    bool make_link(const stdfs::path& target, const std::string& link, bool directory = false) {
        std::error_code make_ec;
        // Windows keeps links to folders and links to files apart, so the kind has to be given at
        // creation. POSIX makes no difference.
        if (directory)
            stdfs::create_directory_symlink(target, std_path(link), make_ec);
        else
            stdfs::create_symlink(target, std_path(link), make_ec);
        // A call that reports no error but leaves no link also counts as unable, and the test is
        // then skipped.
        return !make_ec && stdfs::is_symlink(std_path(link));
    }

    bool probe(const std::string& name) {
        error_code text_ec;
        return is_link_or_mount_point(*to_wide_path(our_path(name), text_ec));
    }

    windows_filesystem fs;
    // Starts out as an error, so a successful call has to clear it for the checks to pass.
    error_code ec = make_portable_error(portable_error::io_error);
};

TEST_F(Links, OrdinaryFilesAndMissingPathsAreNoLinks) {
    write_file(std_path("file"), "");
    stdfs::create_directory(std_path("dir"));
    EXPECT_FALSE(probe("file"));
    EXPECT_FALSE(probe("dir"));
    EXPECT_FALSE(probe("missing"));
    EXPECT_EQ(fs.read_symlink(our_path("file"), ec), path());
    // The two failures stay distinguishable: an existing file that is no link, and a path with
    // nothing there.
    EXPECT_EQ(ec, make_os_error(win32::ERROR_NOT_A_REPARSE_POINT));
    EXPECT_EQ(fs.read_symlink(our_path("missing"), ec), path());
    EXPECT_EQ(ec, make_os_error(win32::ERROR_FILE_NOT_FOUND));
}

TEST_F(Links, LinkToAFile) {
    write_file(std_path(kEuro), "abcd");
    if (!make_link(std_path(kEuro), kClef)) GTEST_SKIP() << kCannotMakeLinks;
    EXPECT_TRUE(probe(kClef));
    // status and file_size follow the link to the 4-byte file, while symlink_status describes the
    // link itself.
    EXPECT_EQ(fs.status(our_path(kClef), ec).type, file_type::regular);
    EXPECT_FALSE(ec);
    EXPECT_EQ(fs.symlink_status(our_path(kClef), ec).type, file_type::symlink);
    EXPECT_FALSE(ec);
    EXPECT_EQ(fs.file_size(our_path(kClef), ec), 4u);
    path target;
    const std::string diagnostics = stderr_of([&] { target = fs.read_symlink(our_path(kClef), ec); });
    EXPECT_EQ(target, our_path(kEuro));
    EXPECT_FALSE(ec);
    // read_symlink writes the raw target, still with its NT prefix, to standard error, whereas the
    // returned path has the prefix removed.
    EXPECT_EQ(diagnostics, "Symlink?: \\??\\" + our_path(kEuro).native_string() + "\n");
}

TEST_F(Links, LinkToAFolder) {
    stdfs::create_directory(std_path("folder"));
    if (!make_link(std_path("folder"), "link", true)) GTEST_SKIP() << kCannotMakeLinks;
    EXPECT_TRUE(probe("link"));
    EXPECT_EQ(fs.status(our_path("link"), ec).type, file_type::directory);
    EXPECT_EQ(fs.symlink_status(our_path("link"), ec).type, file_type::symlink);
    EXPECT_FALSE(ec);
    path target;
    // The capture only keeps the diagnostic out of the test's output; its text is checked in the
    // other tests.
    stderr_of([&] { target = fs.read_symlink(our_path("link"), ec); });
    EXPECT_EQ(target, our_path("folder"));
}

TEST_F(Links, RelativeTargetStaysRelative) {
    stdfs::create_directories(std_path("a/b"));
    write_file(std_path("a/other"), "");
    // A relative target counts from the link's own folder: from a/b, "../other" is a/other, the
    // file made above.
    if (!make_link(stdfs::path("..") / "other", "a/b/link")) GTEST_SKIP() << kCannotMakeLinks;
    path target;
    const std::string diagnostics = stderr_of([&] { target = fs.read_symlink(our_path("a/b/link"), ec); });
    // The result is not resolved against the link's folder; the caller gets the ".." and an empty
    // root.
    EXPECT_EQ(target, path(std::vector<std::string>{"..", "other"}, ""));
    EXPECT_FALSE(ec);
    EXPECT_EQ(diagnostics, "Symlink?: ..\\other\n");
    EXPECT_EQ(fs.status(our_path("a/b/link"), ec).type, file_type::regular);
}

TEST_F(Links, LinkWhoseTargetIsGone) {
    if (!make_link(std_path("gone"), "dangling")) GTEST_SKIP() << kCannotMakeLinks;
    // Following the link leads to nothing, which is a type of its own and not an error.
    EXPECT_EQ(fs.status(our_path("dangling"), ec).type, file_type::none);
    EXPECT_FALSE(ec);
    EXPECT_EQ(fs.symlink_status(our_path("dangling"), ec).type, file_type::symlink);
    EXPECT_FALSE(ec);
    path target;
    stderr_of([&] { target = fs.read_symlink(our_path("dangling"), ec); });
    EXPECT_EQ(target, our_path("gone"));
    // Removal has to act on the link itself. If it asked status first, it would find nothing,
    // report success and leave the link behind, which the next check would reveal.
    EXPECT_TRUE(fs.remove_if_exists(our_path("dangling"), ec));
    EXPECT_FALSE(stdfs::is_symlink(std_path("dangling")));
}

TEST_F(Links, RemovingALinkKeepsItsTarget) {
    write_file(std_path("target"), "x");
    if (!make_link(std_path("target"), "link")) GTEST_SKIP() << kCannotMakeLinks;
    EXPECT_TRUE(fs.remove_if_exists(our_path("link"), ec));
    EXPECT_FALSE(ec);
    EXPECT_FALSE(stdfs::is_symlink(std_path("link")));
    EXPECT_EQ(read_file(std_path("target")), "x");
}

}  // namespace
}  // namespace veltrane::filesystem
