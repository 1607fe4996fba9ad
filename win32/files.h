// Files, folders, links and their attributes.
//
// On POSIX (win32/posix/) these keep Windows's semantics and error numbers for what the
// program asks of them: FindFirstFileW takes the pattern "folder\*" only, CreateFileW opens
// only a query handle (FILE_FLAG_BACKUP_SEMANTICS, optionally FILE_FLAG_OPEN_REPARSE_POINT)
// or an existing file for any of GENERIC_READ, GENERIC_WRITE and DELETE under Windows'
// sharing rules, ReadFile reads without OVERLAPPED, DeviceIoControl serves
// FSCTL_GET_REPARSE_POINT only, and a symbolic link reads as an NTFS symbolic link. Anything
// else fails with ERROR_INVALID_PARAMETER (ERROR_INVALID_FUNCTION for another control code).
// win32/posix/README.md is the POSIX layer's whole contract.
#pragma once

#include "win32/types.h"

namespace win32 {

struct SECURITY_ATTRIBUTES;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

// DELETE is the right that a rename or delete of a file needs; the others read and write.
constexpr DWORD DELETE = 0x00010000;
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_READ_EA = 0x8;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

constexpr DWORD FSCTL_GET_REPARSE_POINT = 0x000900A8;
constexpr DWORD MAXIMUM_REPARSE_DATA_BUFFER_SIZE = 16384;
constexpr DWORD IO_REPARSE_TAG_MOUNT_POINT = 0xA0000003;
constexpr DWORD IO_REPARSE_TAG_SYMLINK = 0xA000000C;
constexpr DWORD SYMLINK_FLAG_RELATIVE = 0x1;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// The 100-ns ticks since 1601-01-01 UTC that a FILETIME holds in two halves.
constexpr std::uint64_t fileTimeTicks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char16_t cFileName[MAX_PATH];
    char16_t cAlternateFileName[14];
};

struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    std::int64_t QuadPart;
};

BOOL MoveFileExW(const char16_t* existingFileName, const char16_t* newFileName, DWORD flags);
BOOL DeleteFileW(const char16_t* fileName);
// Copies the bytes and attributes (on POSIX the permission bits) of a file straight into
// newFileName, which holds a part of them while it runs; a copy that fails is removed.
// With failIfExists an existing newFileName fails with ERROR_FILE_EXISTS.
BOOL CopyFileW(const char16_t* existingFileName, const char16_t* newFileName, BOOL failIfExists);
// Gives existingFileName's file a second name, fileName, on the same volume; another volume
// fails with ERROR_NOT_SAME_DEVICE, an existing fileName with ERROR_ALREADY_EXISTS.
BOOL CreateHardLinkW(const char16_t* fileName, const char16_t* existingFileName, SECURITY_ATTRIBUTES* attributes);
DWORD GetFileAttributesW(const char16_t* fileName);
// On POSIX only FILE_ATTRIBUTE_READONLY counts: with it every write bit goes, without it
// the owner's comes back. Links are left as they are.
BOOL SetFileAttributesW(const char16_t* fileName, DWORD fileAttributes);
BOOL GetFileAttributesExW(const char16_t* fileName, GET_FILEEX_INFO_LEVELS infoLevel, void* fileInformation);
BOOL CreateDirectoryW(const char16_t* pathName, SECURITY_ATTRIBUTES* attributes);
BOOL RemoveDirectoryW(const char16_t* pathName);
HANDLE CreateFileW(const char16_t* fileName, DWORD desiredAccess, DWORD shareMode,
                   SECURITY_ATTRIBUTES* attributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* fileSize);
// What a handle's file is: its attributes, times, size and number of names, and the volume
// serial number and file index that together tell one file from every other.
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);
// Moves the file pointer of a file opened for reading or writing by distance from
// moveMethod (FILE_BEGIN, FILE_CURRENT or FILE_END); before the start fails with
// ERROR_NEGATIVE_SEEK, past the end is allowed.
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newFilePointer, DWORD moveMethod);
// Reads up to bytesToRead bytes at the file pointer and moves it past them; fewer only at the
// end of the file (none there, and still TRUE). The handle must have been opened for reading.
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped);
// Writes the file's data to disk; the handle must have been opened for writing.
BOOL FlushFileBuffers(HANDLE file);
BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, void* inBuffer, DWORD inBufferSize,
                     void* outBuffer, DWORD outBufferSize, DWORD* bytesReturned, void* overlapped);

HANDLE FindFirstFileW(const char16_t* fileName, WIN32_FIND_DATAW* findData);
BOOL FindNextFileW(HANDLE findFile, WIN32_FIND_DATAW* findData);
BOOL FindClose(HANDLE findFile);

DWORD GetCurrentDirectoryW(DWORD bufferLength, char16_t* buffer);
BOOL SetCurrentDirectoryW(const char16_t* pathName);
DWORD GetFullPathNameW(const char16_t* fileName, DWORD bufferLength, char16_t* buffer, char16_t** filePart);
DWORD GetTempPathW(DWORD bufferLength, char16_t* buffer);

}  // namespace win32
