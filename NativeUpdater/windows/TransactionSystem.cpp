// What the transaction's steps share over its system calls.
#include "NativeUpdater/windows/TransactionSystem.h"

#include "win32/scoped_handle.h"

namespace veltrane::updater {

bool isRunningProgram(const char16_t* file) {
    constexpr win32::DWORD kShareAll = win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE | win32::FILE_SHARE_DELETE;
    const win32::FileHandle handle(win32::CreateFileW(file, win32::GENERIC_WRITE, kShareAll, nullptr,
                                                      win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr));
    return !handle.valid() && win32::GetLastError() == win32::ERROR_SHARING_VIOLATION;
}

void clearReadOnly(const std::u16string& file, const TransactionSystem& system) {
    const win32::DWORD attributes = system.getFileAttributes(file.c_str());
    if (!isFile(attributes) || (attributes & win32::FILE_ATTRIBUTE_READONLY) == 0) return;
    const win32::DWORD cleared = attributes & ~win32::FILE_ATTRIBUTE_READONLY;
    system.setFileAttributes(file.c_str(), cleared == 0 ? win32::FILE_ATTRIBUTE_NORMAL : cleared);
}

}  // namespace veltrane::updater
