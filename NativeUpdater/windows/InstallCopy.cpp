// The copy beside the installed launcher is named "<installed name>.<process id>.partial":
// the process id keeps updaters that run at once apart, and the fixed form lets a later
// run tell its leftovers from anything else in the folder.
#include "NativeUpdater/windows/InstallCopy.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "common/Utf.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/process.h"
#include "win32/scoped_handle.h"

namespace veltrane::updater {
namespace {

constexpr std::u16string_view kCopySuffix = u".partial";

// Where the name of a file starts in its path text.
std::size_t nameStart(std::u16string_view file) {
    const std::size_t separator = file.find_last_of(u"\\/");
    if (separator != std::u16string_view::npos) return separator + 1;
    return file.size() >= 2 && file[1] == u':' ? 2 : 0;
}

std::u16string copyNameFor(const std::u16string& target) {
    return target + u"." + to_utf16(std::to_string(win32::GetCurrentProcessId())) + std::u16string(kCopySuffix);
}

// Whether name is "<installed name>.<digits>.partial".
bool isCopyOf(std::u16string_view name, std::u16string_view installedName) {
    if (name.size() <= installedName.size() + 1 + kCopySuffix.size()) return false;
    if (name.substr(0, installedName.size()) != installedName || name[installedName.size()] != u'.') return false;
    if (name.substr(name.size() - kCopySuffix.size()) != kCopySuffix) return false;
    const std::u16string_view number =
        name.substr(installedName.size() + 1, name.size() - installedName.size() - 1 - kCopySuffix.size());
    return std::all_of(number.begin(), number.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Deletes the copy, keeping the last error of the step that failed.
win32::BOOL failRemoving(const std::u16string& copy) {
    const win32::DWORD error = win32::GetLastError();
    win32::DeleteFileW(copy.c_str());
    win32::SetLastError(error);
    return win32::FALSE;
}

bool flushToDisk(const std::u16string& file) {
    const win32::FileHandle handle(win32::CreateFileW(file.c_str(), win32::GENERIC_WRITE, 0, nullptr,
                                                              win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL,
                                                              nullptr));
    return handle.valid() && win32::FlushFileBuffers(handle.get()) != win32::FALSE;
}

}  // namespace

win32::BOOL copyIntoPlace(const char16_t* source, const char16_t* target) {
    const std::u16string copy = copyNameFor(target);
    if (win32::CopyFileW(source, copy.c_str(), win32::FALSE) == win32::FALSE) return failRemoving(copy);
    // The copy takes a read-only source's attribute, and a read-only file can neither be
    // flushed nor, once installed, be replaced by the next update.
    if (win32::SetFileAttributesW(copy.c_str(), win32::FILE_ATTRIBUTE_NORMAL) == win32::FALSE ||
        !flushToDisk(copy) ||
        win32::MoveFileExW(copy.c_str(), target, win32::MOVEFILE_REPLACE_EXISTING | win32::MOVEFILE_WRITE_THROUGH) ==
            win32::FALSE)
        return failRemoving(copy);
    // As with a move that copies, a source that cannot be deleted stays and the install stands.
    win32::DeleteFileW(source);
    return win32::TRUE;
}

void removeInterruptedCopies(const char16_t* target) {
    const std::u16string_view text(target);
    const std::size_t start = nameStart(text);
    const std::u16string folder(text.substr(0, start));
    const std::u16string_view installedName = text.substr(start);
    win32::WIN32_FIND_DATAW entry{};
    const win32::SearchHandle search(win32::FindFirstFileW((folder + u"*").c_str(), &entry));
    if (!search.valid()) return;
    do {
        const std::u16string_view name(entry.cFileName);
        if ((entry.dwFileAttributes & win32::FILE_ATTRIBUTE_DIRECTORY) != 0 || !isCopyOf(name, installedName)) continue;
        const std::u16string leftover = folder + std::u16string(name);
        win32::SetFileAttributesW(leftover.c_str(), win32::FILE_ATTRIBUTE_NORMAL);
        win32::DeleteFileW(leftover.c_str());
    } while (win32::FindNextFileW(search.get(), &entry) != win32::FALSE);
}

}  // namespace veltrane::updater
