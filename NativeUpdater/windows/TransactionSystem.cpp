// What the transaction's steps share over its system calls.
#include "NativeUpdater/windows/TransactionSystem.h"

namespace veltrane::updater {

void clearReadOnly(const std::u16string& file, const TransactionSystem& system) {
    const win32::DWORD attributes = system.getFileAttributes(file.c_str());
    if (!isFile(attributes) || (attributes & win32::FILE_ATTRIBUTE_READONLY) == 0) return;
    const win32::DWORD cleared = attributes & ~win32::FILE_ATTRIBUTE_READONLY;
    system.setFileAttributes(file.c_str(), cleared == 0 ? win32::FILE_ATTRIBUTE_NORMAL : cleared);
}

}  // namespace veltrane::updater
