// Reading reparse points: the probe, the buffer layout, and windows_filesystem::read_symlink.
#include "filesystem/windows/reparse_point.h"

#include <algorithm>
#include <string_view>

#include "filesystem/error_code.h"
#include "filesystem/windows/win32_path.h"
#include "filesystem/windows/windows_filesystem.h"
#include "win32/api.h"
#include "win32/scoped_handle.h"

namespace veltrane::filesystem {
namespace {

// Finds out whether a path is a symbolic link or mount point, and where it leads. Both
// is_link_or_mount_point and read_symlink fetch the raw reparse data of the object itself into a
// local buffer. read_symlink then decodes kind and target with read_reparse_link, rewrites the
// target from NT to Win32 form, and converts it to a path. The decoding steps work on bytes and a
// size alone, so they need no open file.
constexpr std::size_t kSubstituteOffsetAt = 8;
constexpr std::size_t kSubstituteLengthAt = 10;
// Counted, like the other offsets, from the start of the reparse data. The symbolic-link layout
// has a four-byte flags field that the mount-point layout lacks, so its names begin at 20 instead
// of 16.
constexpr std::size_t kSymlinkPathBufferAt = 20;
constexpr std::size_t kMountPointPathBufferAt = 16;

// The largest reparse data Windows returns.
struct reparse_buffer {
    unsigned char bytes[win32::MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
};

// Little-endian and byte by byte, so the position need not be aligned: the bytes 5C 00 give
// 0x005C, a backslash.
std::uint16_t read_u16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t read_u32(const unsigned char* at) {
    // Widened before shifting, because a top byte of 0x80 or more would overflow a signed int; the
    // symbolic-link tag 0xA000000C has such a byte.
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// Opens text without following a link and fetches its reparse data. The number of bytes
// returned, or nullopt with the Windows error in error.
std::optional<std::size_t> fetch_reparse_data(const std::u16string& text, reparse_buffer& buffer,
                                              win32::DWORD& error) {
    const win32::FileHandle handle(win32::CreateFileW(
        text.c_str(), win32::FILE_READ_EA,
        win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE | win32::FILE_SHARE_DELETE, nullptr,
        win32::OPEN_EXISTING, win32::FILE_FLAG_BACKUP_SEMANTICS | win32::FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr));
    if (!handle.valid()) {
        // Read at once, before another Windows call can replace it.
        error = win32::GetLastError();
        return std::nullopt;
    }
    win32::DWORD returned = 0;
    // An ordinary file or folder opens without trouble and fails here, because it has no reparse
    // data.
    if (!win32::DeviceIoControl(handle.get(), win32::FSCTL_GET_REPARSE_POINT, nullptr, 0,
                                buffer.bytes, sizeof buffer.bytes, &returned, nullptr)) {
        error = win32::GetLastError();
        return std::nullopt;
    }
    return std::min<std::size_t>(returned, sizeof buffer.bytes);
}

// substr shortens to what is there, so a text shorter than the prefix simply compares unequal.
bool starts_with(std::u16string_view s, std::u16string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// c is the upper-case ASCII letter upper, in either case.
bool is_letter(char16_t c, char16_t upper) { return c == upper || c == upper + (u'a' - u'A'); }

std::u16string_view label_of(reparse_link_kind kind) {
    return kind == reparse_link_kind::symlink ? u"Symlink?: " : u"Mount point?: ";
}

}  // namespace

std::optional<std::uint32_t> reparse_tag(const unsigned char* data, std::size_t size) {
    if (size < 4) return std::nullopt;
    return read_u32(data);
}

bool is_link_tag(std::uint32_t tag) {
    return tag == win32::IO_REPARSE_TAG_SYMLINK || tag == win32::IO_REPARSE_TAG_MOUNT_POINT;
}

std::optional<reparse_link> read_reparse_link(const unsigned char* data, std::size_t size,
                                              error_code& ec) {
    const auto malformed = [&ec] {
        ec = make_portable_error(portable_error::invalid_argument);
        return std::nullopt;
    };
    const std::optional<std::uint32_t> tag = reparse_tag(data, size);
    if (!tag) return malformed();
    if (!is_link_tag(*tag)) {
        ec = make_portable_error(portable_error::not_supported);
        return std::nullopt;
    }
    const reparse_link_kind kind = *tag == win32::IO_REPARSE_TAG_SYMLINK
                                       ? reparse_link_kind::symlink
                                       : reparse_link_kind::mount_point;
    const std::size_t path_buffer =
        kind == reparse_link_kind::symlink ? kSymlinkPathBufferAt : kMountPointPathBufferAt;
    // Must come before the two reads below and before the subtraction, which is unsigned and would
    // wrap for a smaller size.
    if (size < path_buffer) return malformed();
    // The fields count bytes; halving turns them into UTF-16 units.
    const std::size_t offset = read_u16(data + kSubstituteOffsetAt) / 2;
    const std::size_t length = read_u16(data + kSubstituteLengthAt) / 2;
    // With 60 bytes of symbolic-link data, 40 remain for names. Offset 16 and length 24 become 8
    // and 12 units, which need exactly 40 bytes and pass; length 26 would need 42 and is refused.
    if ((offset + length) * 2 > size - path_buffer) return malformed();
    std::u16string target(length, u'\0');
    const unsigned char* name = data + path_buffer + offset * 2;
    for (std::size_t i = 0; i < length; ++i) target[i] = read_u16(name + 2 * i);
    return reparse_link{kind, std::move(target)};
}

// Returns true when s is usable as a Win32 path, rewritten in place if needed; on false s is
// unchanged.
bool nt_target_to_win32(std::u16string& s) {
    if (!starts_with(s, u"\\??\\") && !starts_with(s, u"\\\\?\\")) {
        // Without an NT prefix, targets such as "..\a" or "C:\a" pass as they are.
        if (s.empty() || s[0] != u'\\') return true;
        win32::writeStandardErrorW(u"We do not understand this absolute NT path : " + s + u"\n");
        return false;
    }
    // Four prefix characters, a letter and a colon are the least that can follow; this also guards
    // the reads of s[4] and s[5].
    if (s.size() < 6) return false;
    if (s.size() >= 8 && is_letter(s[4], u'U') && is_letter(s[5], u'N') && is_letter(s[6], u'C') &&
        s[7] == u'\\') {
        s.erase(0, 6);
        s[0] = u'\\';
        return true;
    }
    if (is_ascii_letter(s[4]) && s[5] == u':') {
        s.erase(0, 4);
        return true;
    }
    // Reached, for example, by a mount point that names a volume by its GUID instead of a drive
    // letter.
    return false;
}

bool is_link_or_mount_point(const std::u16string& text) {
    reparse_buffer buffer;
    win32::DWORD error = 0;
    const std::optional<std::size_t> size = fetch_reparse_data(text, buffer, error);
    // False therefore also covers a missing path or one that cannot be opened; the error is not
    // passed on.
    if (!size) return false;
    const std::optional<std::uint32_t> tag = reparse_tag(buffer.bytes, *size);
    return tag && is_link_tag(*tag);
}

path windows_filesystem::read_symlink(const path& p, error_code& ec) {
    const std::optional<std::u16string> text = to_wide_path(p, ec);
    if (!text) return path();
    reparse_buffer buffer;
    win32::DWORD error = 0;
    const std::optional<std::size_t> size = fetch_reparse_data(*text, buffer, error);
    if (!size) {
        ec = make_os_error(error);
        return path();
    }
    std::optional<reparse_link> link = read_reparse_link(buffer.bytes, *size, ec);
    if (!link) return path();
    // Written before the rewriting, so the stored target is shown even when it is then refused.
    win32::writeStandardErrorW(std::u16string(label_of(link->kind)) + link->target + u"\n");
    if (!nt_target_to_win32(link->target)) {
        ec = make_portable_error(portable_error::not_supported);
        return path();
    }
    return from_wide_path(link->target, ec);
}

}  // namespace veltrane::filesystem
