// Starting processes, splitting command lines and this process's console.
#pragma once

#include "win32/types.h"

namespace win32 {

// CreateProcessW's creation flags that the program uses.
// A console program started with it gets no console (and so no console window).
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;
// The new process is not put into the creator's job, so the job's end (a job that kills
// its processes on close) does not take it along. A job that does not allow it fails the
// start with ERROR_ACCESS_DENIED; outside a job the flag changes nothing.
constexpr DWORD CREATE_BREAKAWAY_FROM_JOB = 0x01000000;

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
// it receives only the standard input, output and error. A POSIX child outlives its
// parent anyway; what ends it along with the parent is a signal to the parent's process
// group or session (a terminal closing, a supervisor ending the group), the POSIX side of
// a job. So CREATE_BREAKAWAY_FROM_JOB starts the program in a process group of its own,
// and CREATE_NO_WINDOW in a session of its own, without a controlling terminal: the POSIX
// side of a console (see GetConsoleWindow). Other creationFlags and startupInfo are not
// consulted; a non-null environment or currentDirectory fails with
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

// The right to wait for a process's end.
constexpr DWORD SYNCHRONIZE = 0x00100000;

// A handle to the running process processId, to be closed with CloseHandle. A process that
// no longer exists fails with ERROR_INVALID_PARAMETER; one this user may not open fails with
// ERROR_ACCESS_DENIED. A process that has ended but is still known (its handles are open
// somewhere) opens, and a wait on it returns at once.
//
// On POSIX the handle is a process file descriptor: desiredAccess and inheritHandle are not
// consulted, and a waited-for wait sees the end of any process, not only of this one's children.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);

// The full path of the file a module was loaded from; a null module is this program's
// executable. Writes the path and a terminating null into fileName, at most size
// characters in all, and returns its length without the null. For a path that does not
// fit, the answer is size, with ERROR_INSUFFICIENT_BUFFER, and the buffer holds its first
// size - 1 characters and a null (Windows XP and Wine: its first size characters, no
// null); so read the buffer only for an answer below size. 0 on failure, with the Windows
// error.
//
// On POSIX only the program's own module is known (any other fails with
// ERROR_MOD_NOT_FOUND): the file /proc/self/exe names, links resolved, in Windows form.
DWORD GetModuleFileNameW(HMODULE module, char16_t* fileName, DWORD size);

// Splits a command line as the shell does for a program's arguments. The result is one
// block to be released with LocalFree: the argument pointers, a null pointer, then the
// texts. An empty command line gives the path of this program. Null on failure, with
// GetLastError set (on Windows also when shell32 cannot be loaded from the system folder).
char16_t** CommandLineToArgvW(const char16_t* commandLine, int* numArgs);
// Returns null on success.
void* LocalFree(void* memory);

// The window of this process's console, or null when it has none (a program started with
// CREATE_NO_WINDOW, for one).
//
// On POSIX a console is the controlling terminal: without one the answer is null, with one
// a non-null value that stands for it and is no window a program can use.
HWND GetConsoleWindow();

}  // namespace win32
