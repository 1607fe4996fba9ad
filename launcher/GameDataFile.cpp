// The game's folder from SHGetFolderPathW, as the updater finds it.
#include "launcher/GameDataFile.h"

#include <algorithm>
#include <iterator>

#include "common/LauncherContract.h"
#include "veltrane/common/Utf.h"
#include "win32/shell.h"

namespace veltrane::launcher {

// Joins the roaming folder, a dot, the game folder's name and the file name into one path; the
// file itself is neither opened nor looked for, so a non-empty result does not mean it exists.
std::u16string gameDataFilePath(const char* fileName) {
    char16_t buffer[win32::MAX_PATH] = {};
    if (win32::SHGetFolderPathW(nullptr, win32::CSIDL_APPDATA | win32::CSIDL_FLAG_CREATE, nullptr,
                                win32::SHGFP_TYPE_CURRENT, buffer) != win32::S_OK) {
        return std::u16string();
    }
    std::u16string path(buffer, std::find(std::begin(buffer), std::end(buffer), u'\0'));
    if (path.empty()) return path;
    // A drive's root such as "Z:\" already ends in a backslash, and a second one must not follow.
    if (path.back() != u'\\') path += u'\\';
    return path + u"." + to_utf16(kGameFolderName) + u"\\" + to_utf16(fileName);
}

}  // namespace veltrane::launcher
