// The Windows directory listing: FindFirstFileW/FindNextFileW over "<folder>\*", without the
// "." and ".." entries, in the order Windows returns them.
#include <algorithm>
#include <iterator>
#include <memory>

#include "filesystem/error_code.h"
#include "filesystem/windows/win32_path.h"
#include "filesystem/windows/windows_filesystem.h"
#include "win32/api.h"
#include "win32/scoped_handle.h"

namespace veltrane::filesystem {
namespace {

// The entry's long name, up to its terminator and never beyond the array.
std::u16string entry_name(const win32::WIN32_FIND_DATAW& data) {
    const char16_t* begin = std::begin(data.cFileName);
    return std::u16string(begin, std::find(begin, std::end(data.cFileName), u'\0'));
}

class windows_directory final : public base_directory {
public:
    windows_directory(const path& p, error_code& ec);

    bool next(error_code& ec, std::string& name) override;
    bool at_end() const override { return done; }

private:
    // Invalid when the directory failed to open.
    win32::SearchHandle find_handle;
    bool done = false;
    // The entry FindFirstFileW found has not been handed out yet.
    bool pending = false;
    // Kept in UTF-16 so that its conversion is reported by the next() that delivers it.
    std::u16string first_name;
};

windows_directory::windows_directory(const path& p, error_code& ec) {
    const std::optional<std::u16string> text = to_wide_path(p, ec);
    if (!text) {
        done = true;
        return;
    }
    win32::WIN32_FIND_DATAW data{};
    find_handle.reset(win32::FindFirstFileW((*text + u"\\*").c_str(), &data));
    if (!find_handle.valid()) {
        ec = make_os_error(win32::GetLastError());
        done = true;
        return;
    }
    pending = true;
    first_name = entry_name(data);
    clear(ec);
}

bool windows_directory::next(error_code& ec, std::string& name) {
    name.clear();
    for (;;) {
        if (!find_handle.valid()) {
            ec = make_portable_error(portable_error::invalid_argument);
            return false;
        }
        std::u16string candidate;
        if (pending) {
            pending = false;
            candidate = std::move(first_name);
        } else {
            win32::WIN32_FIND_DATAW data{};
            if (!win32::FindNextFileW(find_handle.get(), &data)) {
                const win32::DWORD error = win32::GetLastError();
                if (error == win32::ERROR_NO_MORE_FILES)
                    clear(ec);
                else
                    ec = make_os_error(error);
                done = true;
                return false;
            }
            candidate = entry_name(data);
        }
        if (candidate == u"." || candidate == u"..") continue;
        std::optional<std::string> narrow = to_narrow_text(candidate, ec);
        if (!narrow) return false;
        name = std::move(*narrow);
        clear(ec);
        return true;
    }
}

}  // namespace

std::unique_ptr<base_directory> windows_filesystem::open_directory(const path& p,
                                                                  error_code& ec) {
    return std::make_unique<windows_directory>(p, ec);
}

}  // namespace veltrane::filesystem
