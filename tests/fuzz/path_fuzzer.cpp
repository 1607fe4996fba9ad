// Fuzzes the path parsers and renderings, the strict and the non-validating text
// conversions, reparse-buffer reading and the NT-to-Win32 target rewrite. Each input is
// read both as narrow text and as UTF-16 units, and every step checks its invariants.
// Every path is long with a long input, so each check reads the path it is given rather
// than copying it again, and ill-formed text is told by validating it, not by catching the
// exceptions of the strict conversions (which the checked conversions catch once).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <utf8.h>

#include "veltrane/common/Utf.h"
#include "filesystem/path.h"
#include "filesystem/strict_utf.h"
#include "filesystem/windows/reparse_point.h"
#include "filesystem/windows/win32_path.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_text.h"

namespace {

using veltrane::filesystem::path;

using veltrane::fuzz::check;
using veltrane::fuzz::isWellFormed;

bool has_slash(const std::string& s) { return s.find('/') != std::string::npos; }

// What every parser promises: no empty name, no ".", no name holding a separator it split at.
void check_components(const path& p, std::string_view separators) {
    for (const std::string& name : p.components()) {
        check(!name.empty());
        check(name != ".");
        check(name.find_first_of(separators) == std::string::npos);
    }
}

void check_renderings(const path& p) {
    const path normal = p.normalized();
    check(normal.normalized() == normal);
    check(normal.root() == p.root());
    check(normal.components().size() <= p.components().size());

    const bool generic_form_is_lossless = (p.root() == "/" || !has_slash(p.root()));
    bool names_hold_no_slash = true;
    for (const std::string& name : p.components()) names_hold_no_slash &= !has_slash(name);
    if (generic_form_is_lossless && names_hold_no_slash) {
        std::string generic = p.generic_string();
        check(path::from_generic_string(generic) == p);
        if (!(p.root() == "/" && p.components().empty())) {
            // A suffix on the text lengthens the last name and leaves the rest alone.
            generic += ".tmp";
            const path tmp = path::from_generic_string(generic);
            const auto& names = p.components();
            const auto& tmpNames = tmp.components();
            check(tmp.filename() == p.filename() + ".tmp");
            if (names.empty()) {
                check(tmp.parent_path() == path());
            } else {
                check(tmp.root() == p.root());
                check(tmpNames.size() == names.size());
                check(std::equal(names.begin(), names.end() - 1, tmpNames.begin()));
            }
        }
    }

    check(!p.native_string().empty());
    const path parent = p.parent_path();
    if (p.components().empty()) {
        check(parent == path());
    } else {
        check(parent.root() == p.root());
        check(parent.components().size() + 1 == p.components().size());
        check(std::equal(parent.components().begin(), parent.components().end(), p.components().begin()));
        check(parent / path(std::vector<std::string>{p.filename()}, "") == p);
    }
}

void fuzz_narrow(std::string_view text) {
    const path generic(text);
    check_components(generic, "/");
    check(generic.root().empty() || generic.root() == "/");
    check_renderings(generic);

    const path from_generic = path::from_generic_string(text);
    check_components(from_generic, "/");
    check_renderings(from_generic);

    const path windows = path::from_windows_string(text);
    check_components(windows, "/\\");
    check_renderings(windows);
    // The Windows form reads back, unless a relative path's first name looks like a drive.
    const auto& names = windows.components();
    const bool first_looks_like_drive =
        windows.root().empty() && !names.empty() && names[0].size() >= 2 && names[0][1] == ':';
    if (!first_looks_like_drive) check(path::from_windows_string(windows.native_string()) == windows);

    const std::u16string lax = veltrane::to_utf16(text);
    check(veltrane::to_utf16(veltrane::to_utf8(lax)) == lax);
    veltrane::filesystem::error_code ec;
    const std::optional<std::u16string> strict = veltrane::filesystem::to_wide_text(text, ec);
    check(strict.has_value() == utf8::is_valid(text.begin(), text.end()));
    if (strict) {
        check(veltrane::filesystem::to_utf8_strict(*strict) == text);
        check(lax == *strict);
    }
}

void fuzz_wide(std::u16string_view text) {
    const std::string lax = veltrane::to_utf8(text);
    check(veltrane::to_utf16(lax) == text);
    veltrane::filesystem::error_code ec;
    const std::optional<std::string> strict = veltrane::filesystem::to_narrow_text(text, ec);
    check(strict.has_value() == isWellFormed(text));
    const path converted = veltrane::filesystem::from_wide_path(text, ec);
    check(static_cast<bool>(ec) == !strict.has_value());
    if (strict) {
        check(*strict == lax);
        check(veltrane::filesystem::to_utf16_strict(*strict) == text);
        check(converted == path::from_windows_string(*strict));
    } else {
        check(converted == path());
    }

    std::u16string target(text);
    const bool rewritten = veltrane::filesystem::nt_target_to_win32(target);
    check(target.size() <= text.size());
    if (text.empty() || text[0] != u'\\') check(rewritten && target == text);
    if (!rewritten) check(target == text);
}

void fuzz_reparse_buffer(const std::uint8_t* data, std::size_t size) {
    veltrane::filesystem::error_code ec;
    const std::optional<veltrane::filesystem::reparse_link> link =
        veltrane::filesystem::read_reparse_link(data, size, ec);
    check(link.has_value() != static_cast<bool>(ec));
    if (link) check(16 + 2 * link->target.size() <= size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_narrow(std::string_view(reinterpret_cast<const char*>(data), size));
    std::u16string wide(size / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    fuzz_wide(wide);
    fuzz_reparse_buffer(data, size);
    return 0;
}
