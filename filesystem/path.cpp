// Parsing, rendering, folding and joining of paths.
#include "filesystem/path.h"

#include "filesystem/strict_utf.h"

namespace veltrane::filesystem {
namespace {

// Appends the names of text[start..] to components, splitting at any of separators and
// dropping empty names and ".".
void split(std::string_view text, std::string_view separators, std::size_t start,
           std::vector<std::string>& components) {
    std::size_t i = start;
    while (i < text.size()) {
        // Skips a whole run of separators, so "a//b" gives a and b. With only separators left, as
        // after "a/", the search finds nothing and the function ends.
        i = text.find_first_not_of(separators, i);
        if (i == std::string_view::npos) return;
        std::size_t end = text.find_first_of(separators, i);
        if (end == std::string_view::npos) end = text.size();
        std::string_view name = text.substr(i, end - i);
        // ".." is kept as a name here; only normalized folds it.
        if (name != ".") components.emplace_back(name);
        i = end;
    }
}

std::string join(const std::vector<std::string>& components, char separator) {
    std::string out;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) out += separator;
        out += components[i];
    }
    return out;
}

}  // namespace

// Only "/" separates and only a leading "/" makes a root, so "C:/x" becomes a rootless path with
// the names "C:" and "x".
path::path(std::string_view text) {
    if (text.empty()) return;
    std::size_t start = 0;
    if (text[0] == '/') {
        root_ = "/";
        start = 1;
    }
    split(text, "/", start, components_);
}

// The conversion runs first, so invalid UTF-16 throws before any path exists.
path::path(std::u16string_view text) : path(from_windows_string(to_utf8_strict(text))) {}

path::path(std::vector<std::string> components, std::string root)
    : components_(std::move(components)), root_(std::move(root)) {}

path path::from_generic_string(std::string_view text) {
    path result;
    if (text.empty()) return result;
    if (text[0] != '/') {
        split(text, "/", 0, result.components_);
        return result;
    }
    std::size_t n = text.find('/', 1);
    if (n == std::string_view::npos) n = text.size();
    // "/C/a" has its second slash at 2 and gets the root "C". A second slash at 1 means the root
    // is "/" itself: generic_string writes root "/" with the name a as "///a", and this branch
    // reads it back.
    if (n == 1) {
        result.root_ = "/";
        split(text, "/", 1, result.components_);
    } else {
        result.root_ = std::string(text.substr(1, n - 1));
        split(text, "/", n, result.components_);
    }
    return result;
}

path path::from_windows_string(std::string_view text) {
    path result;
    if (text.empty()) return result;
    std::size_t start = 0;
    if (text.size() >= 2 && text[1] == ':') {
        // The colon is dropped and the letter keeps its case, so paths made from "c:\a" and "C:\a"
        // compare unequal.
        result.root_ = std::string(1, text[0]);
        start = 2;
    } else if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
        result.root_ = "\\\\";
        start = 2;
    }
    split(text, "/\\", start, result.components_);
    return result;
}

std::string path::generic_string() const {
    std::string out;
    if (!root_.empty()) {
        out += '/';
        out += root_;
        if (!components_.empty()) out += '/';
    }
    out += join(components_, '/');
    return out;
}

std::string path::native_string() const {
    // Tested before the general case, which would add a colon. This root already ends in its
    // separator, so the names server and share give "\\server\share".
    if (root_ == "\\\\") return root_ + join(components_, '\\');
    if (!root_.empty()) {
        std::string out = root_ + ":";
        if (!components_.empty()) out += '\\';
        return out + join(components_, '\\');
    }
    if (components_.empty()) return ".";
    return join(components_, '\\');
}

// The reference points into this path, so it must not outlive it; copy the result when calling
// this on a temporary.
const std::string& path::filename() const {
    return components_.empty() ? root_ : components_.back();
}

path path::parent_path() const {
    // A loop climbing through parents ends here: after the bare root comes the empty path, not the
    // root again.
    if (components_.empty()) return path();
    return path(std::vector<std::string>(components_.begin(), components_.end() - 1), root_);
}

path path::normalized() const {
    std::vector<std::string> names = components_;
    std::size_t i = 0;
    while (i < names.size()) {
        // split drops ".", so this matters for component lists passed in unparsed.
        if (names[i] == ".") {
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (names[i] == ".." && i > 0 && names[i - 1] != "..") {
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i - 1),
                        names.begin() + static_cast<std::ptrdiff_t>(i + 1));
            // The name and its ".." are gone, so the name that followed them now sits one place
            // earlier. In a, .., .., b this leaves .., b with i at 0.
            --i;
        } else {
            ++i;
        }
    }
    if (!root_.empty()) {
        // The loop leaves ".." only at the front, so removing the leading ones is enough. With
        // root C the example above ends as b; without a root it stays .., b.
        std::size_t leading = 0;
        while (leading < names.size() && names[leading] == "..") ++leading;
        names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(leading));
    }
    return path(std::move(names), root_);
}

// Names are joined without folding, so a ".." in b remains until normalized is called.
path operator/(const path& a, const path& b) {
    if (b.is_rooted()) return b;
    std::vector<std::string> names = a.components();
    names.insert(names.end(), b.components().begin(), b.components().end());
    return path(std::move(names), a.root());
}

path operator/(const path& a, std::string_view text) { return a / path(text); }

}  // namespace veltrane::filesystem
