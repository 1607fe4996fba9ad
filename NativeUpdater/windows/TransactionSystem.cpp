// What the transaction's steps share over its system calls.
#include "NativeUpdater/windows/TransactionSystem.h"

#include "win32/scoped_handle.h"

namespace veltrane::updater {

bool isRunningProgram(const char16_t* file) {
    constexpr win32::DWORD kShareAll = win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE | win32::FILE_SHARE_DELETE;
    const auto open = [file](win32::DWORD access) {
        return win32::FileHandle(win32::CreateFileW(file, access, kShareAll, nullptr, win32::OPEN_EXISTING,
                                                    win32::FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    // Held for deletion, the file cannot meanwhile be claimed whole by another program (a
    // rename onto it, say), which would refuse the writer too.
    const win32::FileHandle deletable = open(win32::DELETE);
    if (!deletable.valid()) return false;
    return !open(win32::GENERIC_WRITE).valid() && win32::GetLastError() == win32::ERROR_SHARING_VIOLATION;
}

void clearReadOnly(const std::u16string& file, const TransactionSystem& system) {
    const win32::DWORD attributes = system.getFileAttributes(file.c_str());
    if (!isFile(attributes) || (attributes & win32::FILE_ATTRIBUTE_READONLY) == 0) return;
    const win32::DWORD cleared = attributes & ~win32::FILE_ATTRIBUTE_READONLY;
    system.setFileAttributes(file.c_str(), cleared == 0 ? win32::FILE_ATTRIBUTE_NORMAL : cleared);
}

}  // namespace veltrane::updater
