// A filesystem path as a root and a list of UTF-8 names, independent of any text syntax.
//
// Two text forms: the generic one ("/" only, lossless) and the Windows one (drive letters,
// "\" separators). Nothing here touches the file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltrane::filesystem {

class path {
public:
    // The empty path: no root, no components.
    path() = default;
    // Generic syntax; a leading "/" is the root "/".
    explicit path(std::string_view text);
    // to_utf8_strict, then Windows syntax. Throws what to_utf8_strict throws.
    explicit path(std::u16string_view text);
    // Taken unchanged, no parsing.
    path(std::vector<std::string> components, std::string root);

    // Generic syntax with the first name after a leading "/" as the root: the inverse of
    // generic_string().
    static path from_generic_string(std::string_view text);
    // Windows syntax: "X:" or a leading "\\" is the root; "/" and "\" both separate.
    static path from_windows_string(std::string_view text);

    std::string generic_string() const;
    // Windows syntax; the empty path is ".".
    std::string native_string() const;

    // The last component, or the root when there is none.
    const std::string& filename() const;
    // Same root, all components but the last; the empty path when there are none.
    path parent_path() const;
    // "." and ".." folded lexically; a rooted path does not climb above its root.
    path normalized() const;

    const std::string& root() const { return root_; }
    const std::vector<std::string>& components() const { return components_; }
    bool is_rooted() const { return !root_.empty(); }

    friend bool operator==(const path& a, const path& b) {
        return a.root_ == b.root_ && a.components_ == b.components_;
    }
    friend bool operator!=(const path& a, const path& b) { return !(a == b); }

private:
    std::vector<std::string> components_;
    std::string root_;
};

// b replaces a when b is rooted; otherwise b's components follow a's.
path operator/(const path& a, const path& b);
// a / path(text): the text in generic syntax, so a backslash is part of a name.
path operator/(const path& a, std::string_view text);

}  // namespace veltrane::filesystem
