// The file, folder and link calls, straight from kernel32. Our structures have the real ones'
// layout, checked here, so they are handed over as they are; DWORD out-parameters are copied
// across, since our DWORD and the SDK's are different types of one size.
#include "win32/files.h"

#include <cstddef>

#include "win32/windows/windows_sdk.h"

namespace win32 {

// Passes file, folder, search and path calls to kernel32, which works directly in the caller's
// text buffers and structures. Structures cross by pointer cast, so the asserts on size and field
// offsets are what those casts rest on: a field that moves stops the build instead of being filled
// with another field's bytes. Return values are the system's own, including its differing signs of
// failure. After a failed call only plain assignments follow, so the last error is still the
// system's when the caller reads it.
static_assert(sizeof(FILETIME) == sizeof(::FILETIME));
static_assert(offsetof(FILETIME, dwHighDateTime) == offsetof(::FILETIME, dwHighDateTime));

static_assert(sizeof(WIN32_FILE_ATTRIBUTE_DATA) == sizeof(::WIN32_FILE_ATTRIBUTE_DATA));
// Size alone would not notice two swapped fields of the same size, such as these 8-byte times, so
// offsets are compared too.
static_assert(offsetof(WIN32_FILE_ATTRIBUTE_DATA, ftCreationTime) == offsetof(::WIN32_FILE_ATTRIBUTE_DATA, ftCreationTime));
static_assert(offsetof(WIN32_FILE_ATTRIBUTE_DATA, ftLastAccessTime) ==
              offsetof(::WIN32_FILE_ATTRIBUTE_DATA, ftLastAccessTime));
static_assert(offsetof(WIN32_FILE_ATTRIBUTE_DATA, ftLastWriteTime) == offsetof(::WIN32_FILE_ATTRIBUTE_DATA, ftLastWriteTime));
static_assert(offsetof(WIN32_FILE_ATTRIBUTE_DATA, nFileSizeHigh) == offsetof(::WIN32_FILE_ATTRIBUTE_DATA, nFileSizeHigh));
static_assert(offsetof(WIN32_FILE_ATTRIBUTE_DATA, nFileSizeLow) == offsetof(::WIN32_FILE_ATTRIBUTE_DATA, nFileSizeLow));

static_assert(sizeof(WIN32_FIND_DATAW) == sizeof(::WIN32_FIND_DATAW));
static_assert(offsetof(WIN32_FIND_DATAW, ftCreationTime) == offsetof(::WIN32_FIND_DATAW, ftCreationTime));
static_assert(offsetof(WIN32_FIND_DATAW, ftLastAccessTime) == offsetof(::WIN32_FIND_DATAW, ftLastAccessTime));
static_assert(offsetof(WIN32_FIND_DATAW, ftLastWriteTime) == offsetof(::WIN32_FIND_DATAW, ftLastWriteTime));
static_assert(offsetof(WIN32_FIND_DATAW, nFileSizeHigh) == offsetof(::WIN32_FIND_DATAW, nFileSizeHigh));
static_assert(offsetof(WIN32_FIND_DATAW, nFileSizeLow) == offsetof(::WIN32_FIND_DATAW, nFileSizeLow));
static_assert(offsetof(WIN32_FIND_DATAW, dwReserved0) == offsetof(::WIN32_FIND_DATAW, dwReserved0));
static_assert(offsetof(WIN32_FIND_DATAW, dwReserved1) == offsetof(::WIN32_FIND_DATAW, dwReserved1));
static_assert(offsetof(WIN32_FIND_DATAW, cFileName) == offsetof(::WIN32_FIND_DATAW, cFileName));
// This offset also pins the length of cFileName before it: that starts at 44, and 260 units of two
// bytes put this field at 564.
static_assert(offsetof(WIN32_FIND_DATAW, cAlternateFileName) == offsetof(::WIN32_FIND_DATAW, cAlternateFileName));

static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == sizeof(::BY_HANDLE_FILE_INFORMATION));
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, ftLastWriteTime) ==
              offsetof(::BY_HANDLE_FILE_INFORMATION, ftLastWriteTime));
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, dwVolumeSerialNumber) ==
              offsetof(::BY_HANDLE_FILE_INFORMATION, dwVolumeSerialNumber));
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, nNumberOfLinks) ==
              offsetof(::BY_HANDLE_FILE_INFORMATION, nNumberOfLinks));
static_assert(offsetof(BY_HANDLE_FILE_INFORMATION, nFileIndexLow) ==
              offsetof(::BY_HANDLE_FILE_INFORMATION, nFileIndexLow));

static_assert(sizeof(LARGE_INTEGER) == sizeof(::LARGE_INTEGER));
static_assert(offsetof(LARGE_INTEGER, QuadPart) == offsetof(::LARGE_INTEGER, QuadPart));
// QuadPart and the halves share storage, so both views must agree: 0x100000002 reads as HighPart 1
// with a low half of 2.
static_assert(offsetof(LARGE_INTEGER, u.HighPart) == offsetof(::LARGE_INTEGER, u.HighPart));

static_assert(sizeof(GET_FILEEX_INFO_LEVELS) == sizeof(::GET_FILEEX_INFO_LEVELS));
// The level is converted by its number in GetFileAttributesExW, so the number must mean the same
// on both sides.
static_assert(static_cast<int>(GetFileExInfoStandard) == static_cast<int>(::GetFileExInfoStandard));

BOOL MoveFileExW(const char16_t* existingFileName, const char16_t* newFileName, DWORD flags) {
    return ::MoveFileExW(as_wcstr(existingFileName), as_wcstr(newFileName), flags);
}

BOOL DeleteFileW(const char16_t* fileName) { return ::DeleteFileW(as_wcstr(fileName)); }

BOOL CopyFileW(const char16_t* existingFileName, const char16_t* newFileName, BOOL failIfExists) {
    return ::CopyFileW(as_wcstr(existingFileName), as_wcstr(newFileName), failIfExists);
}

// The new link comes first and the existing file second, the reverse of CopyFileW and MoveFileExW.
// A non-null attributes must point to something laid out as the SDK's structure, here and in the
// other calls that take one.
BOOL CreateHardLinkW(const char16_t* fileName, const char16_t* existingFileName, SECURITY_ATTRIBUTES* attributes) {
    return ::CreateHardLinkW(as_wcstr(fileName), as_wcstr(existingFileName),
                             reinterpret_cast<::LPSECURITY_ATTRIBUTES>(attributes));
}

// Failure is 0xFFFFFFFF, not 0. Tested as a set of bits it would seem to have every attribute, so
// compare with that value first.
DWORD GetFileAttributesW(const char16_t* fileName) { return ::GetFileAttributesW(as_wcstr(fileName)); }

BOOL SetFileAttributesW(const char16_t* fileName, DWORD fileAttributes) {
    return ::SetFileAttributesW(as_wcstr(fileName), fileAttributes);
}

// The compiler cannot check fileInformation: for GetFileExInfoStandard it must point to a
// WIN32_FILE_ATTRIBUTE_DATA.
BOOL GetFileAttributesExW(const char16_t* fileName, GET_FILEEX_INFO_LEVELS infoLevel, void* fileInformation) {
    return ::GetFileAttributesExW(as_wcstr(fileName), static_cast<::GET_FILEEX_INFO_LEVELS>(infoLevel),
                                  fileInformation);
}

BOOL CreateDirectoryW(const char16_t* pathName, SECURITY_ATTRIBUTES* attributes) {
    return ::CreateDirectoryW(as_wcstr(pathName), reinterpret_cast<::LPSECURITY_ATTRIBUTES>(attributes));
}

BOOL RemoveDirectoryW(const char16_t* pathName) { return ::RemoveDirectoryW(as_wcstr(pathName)); }

// Failure is INVALID_HANDLE_VALUE, not null, so the result belongs in a FileHandle; a
// KernelObjectHandle would take the failure for an open handle.
HANDLE CreateFileW(const char16_t* fileName, DWORD desiredAccess, DWORD shareMode, SECURITY_ATTRIBUTES* attributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    return ::CreateFileW(as_wcstr(fileName), desiredAccess, shareMode,
                         reinterpret_cast<::LPSECURITY_ATTRIBUTES>(attributes), creationDisposition,
                         flagsAndAttributes, templateFile);
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
    return ::GetFileInformationByHandle(file, reinterpret_cast<::LPBY_HANDLE_FILE_INFORMATION>(information));
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* fileSize) {
    return ::GetFileSizeEx(file, reinterpret_cast<::PLARGE_INTEGER>(fileSize));
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newFilePointer, DWORD moveMethod) {
    ::LARGE_INTEGER systemDistance{};
    // The distance goes by value, where no pointer cast can help, so its 64 bits are copied. It is
    // signed: -10 moves back ten bytes.
    systemDistance.QuadPart = distance.QuadPart;
    return ::SetFilePointerEx(file, systemDistance, reinterpret_cast<::PLARGE_INTEGER>(newFilePointer), moveMethod);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped) {
    ::DWORD read = 0;
    const BOOL result = ::ReadFile(file, buffer, bytesToRead, &read, static_cast<::LPOVERLAPPED>(overlapped));
    // kernel32 always gets a counter of ours, so bytesRead may be null. At the end of a file the
    // call succeeds with a count of 0; callers must look at both.
    if (bytesRead != nullptr) *bytesRead = read;
    return result;
}

BOOL FlushFileBuffers(HANDLE file) { return ::FlushFileBuffers(file); }

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, void* inBuffer, DWORD inBufferSize, void* outBuffer,
                     DWORD outBufferSize, DWORD* bytesReturned, void* overlapped) {
    ::DWORD returned = 0;
    const BOOL result = ::DeviceIoControl(device, ioControlCode, inBuffer, inBufferSize, outBuffer, outBufferSize,
                                          &returned, static_cast<::LPOVERLAPPED>(overlapped));
    // Copied even when the call fails, because a failure such as ERROR_MORE_DATA still comes with
    // output and its size.
    if (bytesReturned != nullptr) *bytesReturned = returned;
    return result;
}

// Fails with INVALID_HANDLE_VALUE. A search handle is closed with FindClose, not CloseHandle,
// which is why SearchHandle has its own traits.
HANDLE FindFirstFileW(const char16_t* fileName, WIN32_FIND_DATAW* findData) {
    return ::FindFirstFileW(as_wcstr(fileName), reinterpret_cast<::LPWIN32_FIND_DATAW>(findData));
}

// FALSE also marks the normal end of a search; the last error is then ERROR_NO_MORE_FILES.
BOOL FindNextFileW(HANDLE findFile, WIN32_FIND_DATAW* findData) {
    return ::FindNextFileW(findFile, reinterpret_cast<::LPWIN32_FIND_DATAW>(findData));
}

BOOL FindClose(HANDLE findFile) { return ::FindClose(findFile); }

// A result below bufferLength is the length without the null; a larger one is the size needed,
// null included. For C:\Temp, 8 units give 7, while 7 units give 8.
DWORD GetCurrentDirectoryW(DWORD bufferLength, char16_t* buffer) {
    return ::GetCurrentDirectoryW(bufferLength, as_writable_wcstr(buffer));
}

BOOL SetCurrentDirectoryW(const char16_t* pathName) { return ::SetCurrentDirectoryW(as_wcstr(pathName)); }

DWORD GetFullPathNameW(const char16_t* fileName, DWORD bufferLength, char16_t* buffer, char16_t** filePart) {
    wchar_t* part = nullptr;
    const DWORD length = ::GetFullPathNameW(as_wcstr(fileName), bufferLength, as_writable_wcstr(buffer), &part);
    // part points into buffer, so it is handed on only when the path fitted. For C:\a.txt, 9 units
    // give length 8 and the name at buffer + 3; with 8 units the length is 9 and *filePart is left
    // alone.
    if (filePart != nullptr && length != 0 && length < bufferLength) *filePart = as_writable_u16cstr(part);
    return length;
}

// The path ends with a backslash, so a file name can be appended directly. The result follows the
// same length rule as GetCurrentDirectoryW.
DWORD GetTempPathW(DWORD bufferLength, char16_t* buffer) {
    return ::GetTempPathW(bufferLength, as_writable_wcstr(buffer));
}

}  // namespace win32
