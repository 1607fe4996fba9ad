// A program that holds files open as other programs do, for tests, built on the Win32
// surface: one file for a while, as a program using it would, or each new file in some
// folders for a while, as a virus scanner does.
//
//   file-holder [--access=KINDS] [--share=KINDS] [--ms=N | --until=RELEASE] [--ready=MARKER] hold FILE
//   file-holder [--access=KINDS] [--share=KINDS] [--ms=N] [--ready=MARKER] watch FOLDER...
//
// KINDS is a comma-separated list of read, write and delete, or none: the access asked for
// (default read) and the access left to others (default none). hold opens FILE, creates
// MARKER once it holds it, keeps it N milliseconds (default 1000) or, with --until, until a
// file RELEASE exists, and exits with 0; if FILE cannot be opened it exits at once with the
// Windows error. watch looks at the folders'
// files every few milliseconds, creates MARKER after its first look, and from then on opens
// each file that is new or was rewritten since the look before and keeps it N milliseconds;
// a file it cannot open yet is tried again at the next look. It runs until it is ended.
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "veltrane/common/Utf.h"
#include "veltrane/win32/WideMain.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/runtime.h"
#include "win32/scoped_handle.h"
#include "win32/sync.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr win32::DWORD kLookEveryMs = 2;

struct Options {
    win32::DWORD access = win32::GENERIC_READ;
    win32::DWORD share = 0;
    win32::DWORD holdMs = 1000;
    std::u16string ready;
    std::u16string release;
};

// The value of "--name=value" if argument is that option.
bool optionValue(const std::u16string& argument, const std::u16string& option, std::u16string& value) {
    if (argument.rfind(option, 0) != 0) return false;
    value = argument.substr(option.size());
    return true;
}

// Access or share bits for "read,write,delete" (any of them) or "none"; false for other text.
bool kinds(const std::u16string& list, bool share, win32::DWORD& bits) {
    bits = 0;
    if (list == u"none") return true;
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(u',', start);
        if (end == std::u16string::npos) end = list.size();
        const std::u16string kind = list.substr(start, end - start);
        if (kind == u"read") {
            bits |= share ? win32::FILE_SHARE_READ : win32::GENERIC_READ;
        } else if (kind == u"write") {
            bits |= share ? win32::FILE_SHARE_WRITE : win32::GENERIC_WRITE;
        } else if (kind == u"delete") {
            bits |= share ? win32::FILE_SHARE_DELETE : win32::DELETE;
        } else {
            return false;
        }
        start = end + 1;
    }
    return true;
}

win32::FileHandle open(const std::u16string& file, const Options& options) {
    return win32::FileHandle(win32::CreateFileW(file.c_str(), options.access, options.share, nullptr,
                                                win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr));
}

void tellReady(const Options& options) {
    if (options.ready.empty()) return;
    const win32::Stream marker(win32::_wfopen(options.ready.c_str(), u"wb"));
}

int hold(const std::u16string& file, const Options& options) {
    const win32::FileHandle held = open(file, options);
    if (!held.valid()) return static_cast<int>(win32::GetLastError());
    tellReady(options);
    if (options.release.empty()) {
        win32::Sleep(options.holdMs);
    } else {
        while (win32::GetFileAttributesW(options.release.c_str()) == win32::INVALID_FILE_ATTRIBUTES)
            win32::Sleep(kLookEveryMs);
    }
    return 0;
}

// What tells one version of a file from the next: its name, size and last write time.
std::u16string versionOf(const std::u16string& folder, const win32::WIN32_FIND_DATAW& entry) {
    const std::u16string name(entry.cFileName);
    return folder + u"\\" + name + u"|" + veltrane::to_utf16(std::to_string(entry.nFileSizeLow)) + u"|" +
           veltrane::to_utf16(std::to_string(win32::fileTimeTicks(entry.ftLastWriteTime)));
}

// The files of the folders, path by version.
std::map<std::u16string, std::u16string> look(const std::vector<std::u16string>& folders) {
    std::map<std::u16string, std::u16string> files;
    for (const std::u16string& folder : folders) {
        win32::WIN32_FIND_DATAW entry{};
        const win32::SearchHandle search(win32::FindFirstFileW((folder + u"\\*").c_str(), &entry));
        if (!search.valid()) continue;
        do {
            if ((entry.dwFileAttributes & win32::FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
            files[folder + u"\\" + std::u16string(entry.cFileName)] = versionOf(folder, entry);
        } while (win32::FindNextFileW(search.get(), &entry));
    }
    return files;
}

struct Held {
    win32::FileHandle handle;
    Clock::time_point until;
};

int watch(const std::vector<std::u16string>& folders, const Options& options) {
    std::map<std::u16string, std::u16string> seen = look(folders);
    std::vector<Held> held;
    tellReady(options);
    for (;;) {
        win32::Sleep(kLookEveryMs);
        const Clock::time_point now = Clock::now();
        for (auto it = held.begin(); it != held.end();) it = it->until <= now ? held.erase(it) : it + 1;
        for (const auto& [path, version] : look(folders)) {
            if (seen[path] == version) continue;
            win32::FileHandle handle = open(path, options);
            if (!handle.valid()) continue;
            seen[path] = version;
            held.push_back({std::move(handle), now + std::chrono::milliseconds(options.holdMs)});
        }
    }
}

}  // namespace

int wideMain(int argc, char16_t** argv) {
    const std::vector<std::u16string> arguments(argv + 1, argv + argc);
    Options options;
    std::size_t next = 0;
    for (std::u16string value; next < arguments.size(); ++next) {
        const std::u16string& argument = arguments[next];
        bool known = true;
        if (optionValue(argument, u"--access=", value)) {
            known = kinds(value, false, options.access);
        } else if (optionValue(argument, u"--share=", value)) {
            known = kinds(value, true, options.share);
        } else if (optionValue(argument, u"--ms=", value)) {
            options.holdMs = static_cast<win32::DWORD>(std::strtoul(veltrane::to_utf8(value).c_str(), nullptr, 10));
        } else if (optionValue(argument, u"--ready=", value)) {
            options.ready = value;
        } else if (optionValue(argument, u"--until=", value)) {
            options.release = value;
        } else {
            break;
        }
        if (!known) return static_cast<int>(win32::ERROR_INVALID_PARAMETER);
    }
    const std::vector<std::u16string> operands(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
    if (operands.size() == 2 && operands[0] == u"hold") return hold(operands[1], options);
    if (operands.size() >= 2 && operands[0] == u"watch")
        return watch(std::vector<std::u16string>(operands.begin() + 1, operands.end()), options);
    return static_cast<int>(win32::ERROR_INVALID_PARAMETER);
}
