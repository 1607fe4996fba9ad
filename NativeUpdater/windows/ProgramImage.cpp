// The file is read at positions the checks ask for, through the Win32 surface.
#include "NativeUpdater/windows/ProgramImage.h"

#include <utility>

#include "NativeUpdater/windows/ElfProgram.h"
#include "NativeUpdater/windows/PortableExecutable.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/scoped_handle.h"

namespace veltrane::updater {
namespace {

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

// The check of file; when Unreadable, error is that of the call that failed. The file is
// closed on return, before the caller sets the last error.
ImageCheck checkFile(const char16_t* file, win32::DWORD& error) {
    const win32::FileHandle handle(win32::CreateFileW(
        file, win32::GENERIC_READ, win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE | win32::FILE_SHARE_DELETE,
        nullptr, win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr));
    win32::LARGE_INTEGER size{};
    if (!handle.valid() || win32::GetFileSizeEx(handle.get(), &size) == win32::FALSE) {
        error = win32::GetLastError();
        return ImageCheck::Unreadable;
    }
    FileBytes bytes(handle.get(), static_cast<std::uint64_t>(size.QuadPart));
    const ImageCheck check = checkImage(bytes, win32::programFormats());
    error = win32::GetLastError();
    return check;
}

}  // namespace

ImageCheck checkScript(ImageBytes& bytes) {
    char start[2];
    if (!bytes.read(0, start, sizeof start)) return bytes.failure();
    return start[0] == '#' && start[1] == '!' ? ImageCheck::Complete : ImageCheck::NotAProgram;
}

ImageCheck checkImage(ImageBytes& bytes, const win32::ProgramFormats& formats) {
    const std::pair<bool, ImageCheck (*)(ImageBytes&)> checks[] = {
        {formats.portableExecutable, checkPortableExecutable},
        {formats.elf, checkElfProgram},
        {formats.script, checkScript},
    };
    for (const auto& [wanted, check] : checks) {
        if (!wanted) continue;
        const ImageCheck result = check(bytes);
        if (result != ImageCheck::NotAProgram) return result;
    }
    return ImageCheck::NotAProgram;
}

win32::BOOL checkProgram(const char16_t* file) {
    win32::DWORD error = win32::ERROR_SUCCESS;
    const ImageCheck check = checkFile(file, error);
    if (check == ImageCheck::Complete) return win32::TRUE;
    win32::SetLastError(check == ImageCheck::NotAProgram ? win32::ERROR_BAD_EXE_FORMAT : error);
    return win32::FALSE;
}

}  // namespace veltrane::updater
