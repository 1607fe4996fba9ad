// DeviceIoControl(FSCTL_GET_REPARSE_POINT): a symbolic link read as the NTFS symbolic-link
// reparse data, its target in Windows form.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/files.h"
#include "win32/posix/error_mapping.h"
#include "win32/posix/failure.h"
#include "win32/posix/kernel_object.h"
#include "win32/posix/path_mapping.h"

namespace win32 {
namespace {

// The published layout: tag, data length and reserved word, then for a symbolic link the
// substitute and print names' offsets and lengths in bytes, the flags, and the names.
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kPathBufferOffset = 20;

void putWord(std::vector<unsigned char>& out, std::size_t at, WORD value) { std::memcpy(out.data() + at, &value, sizeof value); }
void putDword(std::vector<unsigned char>& out, std::size_t at, DWORD value) { std::memcpy(out.data() + at, &value, sizeof value); }

// The reparse data of a link to target, or empty when its names exceed the largest data
// Windows keeps.
std::vector<unsigned char> symbolicLinkData(const std::string& target) {
    const bool relative = target.empty() || target[0] != '/';
    const std::u16string printName = posix::toWindowsPath(target);
    const std::u16string substituteName = relative ? printName : u"\\??\\" + printName;
    const std::size_t substituteBytes = substituteName.size() * sizeof(char16_t);
    const std::size_t printBytes = printName.size() * sizeof(char16_t);
    const std::size_t total = kPathBufferOffset + substituteBytes + printBytes;
    if (total > MAXIMUM_REPARSE_DATA_BUFFER_SIZE) return {};

    std::vector<unsigned char> data(total);
    putDword(data, 0, IO_REPARSE_TAG_SYMLINK);
    putWord(data, 4, static_cast<WORD>(total - kHeaderSize));
    putWord(data, 6, 0);
    putWord(data, 8, 0);
    putWord(data, 10, static_cast<WORD>(substituteBytes));
    putWord(data, 12, static_cast<WORD>(substituteBytes));
    putWord(data, 14, static_cast<WORD>(printBytes));
    putDword(data, 16, relative ? SYMLINK_FLAG_RELATIVE : 0);
    std::memcpy(data.data() + kPathBufferOffset, substituteName.data(), substituteBytes);
    std::memcpy(data.data() + kPathBufferOffset + substituteBytes, printName.data(), printBytes);
    return data;
}

}  // namespace

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, void*, DWORD, void* outBuffer, DWORD outBufferSize,
                     DWORD* bytesReturned, void*) {
    if (bytesReturned != nullptr) *bytesReturned = 0;
    const auto* file = posix::fromHandle<posix::FileDescriptor>(device);
    if (file == nullptr) return posix::failWith(ERROR_INVALID_HANDLE);
    if (ioControlCode != FSCTL_GET_REPARSE_POINT) return posix::failWith(ERROR_INVALID_FUNCTION);

    struct stat status {};
    if (::fstat(file->get(), &status) != 0) return posix::failWith(posix::windowsErrorFromErrno(errno));
    if (!S_ISLNK(status.st_mode)) return posix::failWith(ERROR_NOT_A_REPARSE_POINT);
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(file->get(), "", target.data(), target.size());
    if (length < 0) return posix::failWith(posix::windowsErrorFromErrno(errno));
    target.resize(static_cast<std::size_t>(length));

    const std::vector<unsigned char> data = symbolicLinkData(target);
    if (data.empty()) return posix::failWith(ERROR_FILENAME_EXCED_RANGE);
    if (outBuffer == nullptr || outBufferSize < kHeaderSize) return posix::failWith(ERROR_INSUFFICIENT_BUFFER);
    // Windows hands out what fits and says there is more.
    const std::size_t copied = std::min<std::size_t>(outBufferSize, data.size());
    std::memcpy(outBuffer, data.data(), copied);
    if (bytesReturned != nullptr) *bytesReturned = static_cast<DWORD>(copied);
    return copied < data.size() ? posix::failWith(ERROR_MORE_DATA) : TRUE;
}

}  // namespace win32
