// Symbolic links and mount points (junctions, mounted folders), which NTFS keeps as reparse
// points, and their targets in the NT object namespace.
//
// The buffer readers are pure functions over the bytes FSCTL_GET_REPARSE_POINT returned, in
// the published REPARSE_DATA_BUFFER layout (little-endian): the tag at byte 0, the substitute
// name's offset and length in bytes at bytes 8 and 10, counted from the path buffer, which
// starts at byte 20 for a symbolic link and at byte 16 for a mount point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "filesystem/error_code.h"

namespace veltrane::filesystem {

enum class reparse_link_kind { symlink, mount_point };

struct reparse_link {
    reparse_link_kind kind;
    // The substitute name, as Windows stores it.
    std::u16string target;
};

// The tag of the first size bytes of a reparse buffer; nullopt when they do not hold one.
std::optional<std::uint32_t> reparse_tag(const unsigned char* data, std::size_t size);

// True for the tags of symbolic links and mount points.
bool is_link_tag(std::uint32_t tag);

// The link in the first size bytes of a reparse buffer, with ec untouched. nullopt with
// not_supported (129, portable) for a reparse point of another kind, and with invalid
// argument (22, portable) when the bytes are too few for the layout or the substitute name
// does not lie inside them.
std::optional<reparse_link> read_reparse_link(const unsigned char* data, std::size_t size,
                                              error_code& ec);

// Rewrites a link target from NT form into Win32 form in place: "\??\C:\x" and "\\?\C:\x"
// become "C:\x", "\??\UNC\srv\share" becomes "\\srv\share", and relative or empty targets
// stay as they are. False for what has no Win32 form (volume names, other absolute NT paths);
// an absolute NT path without either prefix is also reported on standard error.
bool nt_target_to_win32(std::u16string& s);

// True when the object at text is a symbolic link or a mount point, seen without following
// it. Every failure makes the answer false.
bool is_link_or_mount_point(const std::u16string& text);

}  // namespace veltrane::filesystem
