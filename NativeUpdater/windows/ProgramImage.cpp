// The file is read at positions the checks ask for, through the Win32 surface.
#include "NativeUpdater/windows/ProgramImage.h"

#include <algorithm>
#include <utility>

#include "NativeUpdater/windows/ElfProgram.h"
#include "NativeUpdater/windows/PortableExecutable.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/scoped_handle.h"

namespace veltrane::updater {
namespace {

// Linux reads this much of a file to find its interpreter line.
constexpr std::size_t kInterpreterLine = 256;

class FileBytes final : public ImageBytes {
public:
    FileBytes(win32::HANDLE file, std::uint64_t size) : file_(file), size_(size) {}
    std::uint64_t size() const override { return size_; }

private:
    bool readWithin(std::uint64_t offset, void* buffer, std::size_t count) override {
        win32::LARGE_INTEGER position{};
        position.QuadPart = static_cast<std::int64_t>(offset);
        win32::DWORD read = 0;
        if (win32::SetFilePointerEx(file_, position, nullptr, win32::FILE_BEGIN) == win32::FALSE ||
            win32::ReadFile(file_, buffer, static_cast<win32::DWORD>(count), &read, nullptr) == win32::FALSE)
            return false;
        // The file has shrunk since its size was taken: it is still being written.
        if (read != count) {
            win32::SetLastError(win32::ERROR_HANDLE_EOF);
            return false;
        }
        return true;
    }

    win32::HANDLE file_;
    std::uint64_t size_;
};

}  // namespace

ImageCheck checkScript(ImageBytes& bytes, const win32::ProgramFormats& formats) {
    // One byte more than is read, to end the interpreter's name with a NUL.
    char line[kInterpreterLine + 1] = {};
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), kInterpreterLine));
    if (length < 2) return ImageCheck::NotAProgram;
    if (!bytes.read(0, line, length)) return bytes.failure();
    if (line[0] != '#' || line[1] != '!' || formats.isInterpreter == nullptr) return ImageCheck::NotAProgram;
    // As Linux reads it: the line ends at a line feed or a NUL (a shorter file is followed by
    // NULs), the name after spaces and tabs at the next one.
    std::size_t lineEnd = 2;
    while (lineEnd < length && line[lineEnd] != '\n' && line[lineEnd] != '\0') {
        if (line[lineEnd] == '\r') return ImageCheck::NotAProgram;
        ++lineEnd;
    }
    std::size_t name = 2;
    while (name < lineEnd && (line[name] == ' ' || line[name] == '\t')) ++name;
    std::size_t end = name;
    while (end < lineEnd && line[end] != ' ' && line[end] != '\t') ++end;
    // A name that reaches the last byte read, with nothing after it, may go on beyond it.
    const bool cut = lineEnd == kInterpreterLine && end >= kInterpreterLine - 1;
    if (end == name || cut) return ImageCheck::NotAProgram;
    line[end] = '\0';
    return formats.isInterpreter(line + name) ? ImageCheck::Complete : ImageCheck::NotAProgram;
}

ImageCheck checkImage(ImageBytes& bytes, const win32::ProgramFormats& formats) {
    using Check = ImageCheck (*)(ImageBytes&, const win32::ProgramFormats&);
    const std::pair<bool, Check> checks[] = {
        {formats.portableExecutable, checkPortableExecutable},
        {formats.elf, [](ImageBytes& b, const win32::ProgramFormats& f) { return checkElfProgram(b, f.elfMachine); }},
        {formats.script, checkScript},
    };
    for (const auto& [wanted, check] : checks) {
        if (!wanted) continue;
        const ImageCheck result = check(bytes, formats);
        if (result != ImageCheck::NotAProgram) return result;
    }
    return ImageCheck::NotAProgram;
}

win32::BOOL checkOpenProgram(win32::HANDLE file, std::uint64_t size, const win32::ProgramFormats& formats) {
    FileBytes bytes(file, size);
    const ImageCheck check = checkImage(bytes, formats);
    if (check == ImageCheck::Complete) return win32::TRUE;
    // An Unreadable check leaves the error of the call that failed.
    if (check == ImageCheck::NotAProgram) win32::SetLastError(win32::ERROR_BAD_EXE_FORMAT);
    return win32::FALSE;
}

win32::BOOL checkProgram(const char16_t* file) {
    win32::DWORD error = win32::ERROR_SUCCESS;
    win32::BOOL complete = win32::FALSE;
    // The file is closed before the last error is set.
    {
        const win32::FileHandle handle(win32::CreateFileW(
            file, win32::GENERIC_READ, win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE | win32::FILE_SHARE_DELETE,
            nullptr, win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr));
        win32::LARGE_INTEGER size{};
        if (handle.valid() && win32::GetFileSizeEx(handle.get(), &size) != win32::FALSE)
            complete = checkOpenProgram(handle.get(), static_cast<std::uint64_t>(size.QuadPart), win32::programFormats());
        error = win32::GetLastError();
    }
    if (complete == win32::FALSE) win32::SetLastError(error);
    return complete;
}

}  // namespace veltrane::updater
