// The well-known folders, from SHGetFolderPathW and GetTempPathW.
#include "filesystem/known_folders.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "common/BuildInfo.h"
#include "filesystem/error_code.h"
#include "filesystem/windows/win32_path.h"
#include "win32/api.h"

namespace veltrane::filesystem {

// Asks Windows for the roaming application-data folder and the temporary folder, and turns the
// UTF-16 answers into paths with from_wide_path. The two lookups treat failure differently:
// app_data_folder returns the empty path, which callers must check for, while
// system_temp_directory falls back to a fixed folder. Neither reports an error code to its caller.
path app_data_folder(std::string_view name) {
    // Windows leaves the buffer undefined on failure; zeroed, it is at least terminated.
    char16_t buffer[win32::MAX_PATH] = {};
    const win32::HRESULT result =
        win32::SHGetFolderPathW(nullptr, win32::CSIDL_APPDATA | win32::CSIDL_FLAG_CREATE,
                                nullptr, win32::SHGFP_TYPE_CURRENT, buffer);
    if (result != win32::S_OK) return path();
    const char16_t* end = std::find(std::begin(buffer), std::end(buffer), u'\0');
    error_code ec;
    const path folder = from_wide_path(std::u16string_view(buffer, end - buffer), ec);
    // An empty folder is refused too: joined with the name, it would become a relative path under
    // the current directory.
    if (ec || folder == path()) return path();
    return folder / ("." + std::string(name));
}

path game_data_folder() { return app_data_folder(buildInfo.gameFolderName); }

path system_temp_directory(error_code& ec) {
    const std::optional<std::u16string> text =
        read_win32_text(win32::MAX_PATH, [](win32::DWORD length, char16_t* buffer) {
            return win32::GetTempPathW(length, buffer);
        });
    clear(ec);
    // Kept separate from ec, so that a failed conversion selects the fallback while the caller
    // still sees success.
    error_code conversion;
    if (text) {
        path folder = from_wide_path(*text, conversion);
        if (!conversion) return folder;
    }
    return path(u"C:\\TEMP");
}

}  // namespace veltrane::filesystem
