// Starting processes and splitting command lines.
#pragma once

#include "win32/types.h"

namespace win32 {

struct SECURITY_ATTRIBUTES;

struct STARTUPINFOW {
    DWORD cb;
    char16_t* lpReserved;
    char16_t* lpDesktop;
    char16_t* lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    unsigned char* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

// Starts the program and returns at once, without waiting for it. With a null
// applicationName the program is the first token of commandLine. On success both handles
// in processInformation are open; close them with CloseHandle when they are no longer
// needed (or leave them to the end of this process).
//
// On POSIX the program path is mapped from drive Z: and started directly (no search on
// PATH, no ".exe" added) with the tokens of commandLine, as the Microsoft C runtime splits
// them, in UTF-8 as its arguments (the program token is its argv[0]), this process's
// environment and current directory, and default signal handling. Without inheritHandles
// it receives only the standard input, output and error. creationFlags and startupInfo
// are not consulted; a non-null environment or currentDirectory fails with
// ERROR_CALL_NOT_IMPLEMENTED. A program that cannot be started (exec failures included)
// fails with the Windows error: ERROR_FILE_NOT_FOUND for any program that is not there
// (a missing folder on the way included, as Windows reports it), ERROR_ACCESS_DENIED for
// a folder or a file without execute permission, ERROR_BAD_EXE_FORMAT for a file that is
// no program, ...
// dwProcessId and dwThreadId are both the child's pid. Closing the process handle reaps
// the child if it has ended and never waits; a child still running when its handle is
// closed is reaped when this process ends.
BOOL CreateProcessW(const char16_t* applicationName, char16_t* commandLine,
                    SECURITY_ATTRIBUTES* processAttributes, SECURITY_ATTRIBUTES* threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, void* environment,
                    const char16_t* currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation);

DWORD GetCurrentProcessId();

// Splits a command line as the shell does for a program's arguments. The result is one
// block to be released with LocalFree: the argument pointers, a null pointer, then the
// texts. An empty command line gives the path of this program. Null on failure.
char16_t** CommandLineToArgvW(const char16_t* commandLine, int* numArgs);
// Returns null on success.
void* LocalFree(void* memory);

}  // namespace win32
