// Processes from kernel32, command lines from shell32 loaded from the system folder. Our
// structures are the real ones, field for field, so pointers to them pass straight through.
#include "win32/process.h"

#include <cstddef>

#include "win32/windows/system_library.h"

#include <shellapi.h>

namespace win32 {

// Starts and opens processes, splits command lines and answers questions about the running
// program. Most calls go straight to kernel32; CommandLineToArgvW is looked up in shell32 at run
// time. CreateProcessW casts our structures to the system's, so this macro compares each field's
// offset and size during the build. The argument array that CommandLineToArgvW returns belongs to
// the caller, who frees it with LocalFree.
#define VELTRANE_SAME_FIELD(type, field)                                       \
    static_assert(offsetof(type, field) == offsetof(::type, field) &&          \
                      sizeof(type::field) == sizeof(::type::field),            \
                  #type "::" #field " differs from the system's")

static_assert(sizeof(STARTUPINFOW) == sizeof(::STARTUPINFOW));
// Checked on 32-bit builds only: fifteen 4-byte fields, two 2-byte ones and a last pointer make
// 68. With 8-byte pointers the first half is true and the assert passes.
static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOW) == 68);
VELTRANE_SAME_FIELD(STARTUPINFOW, cb);
VELTRANE_SAME_FIELD(STARTUPINFOW, lpReserved);
VELTRANE_SAME_FIELD(STARTUPINFOW, lpDesktop);
VELTRANE_SAME_FIELD(STARTUPINFOW, lpTitle);
VELTRANE_SAME_FIELD(STARTUPINFOW, dwX);
VELTRANE_SAME_FIELD(STARTUPINFOW, dwY);
VELTRANE_SAME_FIELD(STARTUPINFOW, dwXSize);
VELTRANE_SAME_FIELD(STARTUPINFOW, dwYSize);
VELTRANE_SAME_FIELD(STARTUPINFOW, dwXCountChars);
VELTRANE_SAME_FIELD(STARTUPINFOW, dwYCountChars);
VELTRANE_SAME_FIELD(STARTUPINFOW, dwFillAttribute);
VELTRANE_SAME_FIELD(STARTUPINFOW, dwFlags);
VELTRANE_SAME_FIELD(STARTUPINFOW, wShowWindow);
VELTRANE_SAME_FIELD(STARTUPINFOW, cbReserved2);
VELTRANE_SAME_FIELD(STARTUPINFOW, lpReserved2);
VELTRANE_SAME_FIELD(STARTUPINFOW, hStdInput);
VELTRANE_SAME_FIELD(STARTUPINFOW, hStdOutput);
VELTRANE_SAME_FIELD(STARTUPINFOW, hStdError);

static_assert(sizeof(PROCESS_INFORMATION) == sizeof(::PROCESS_INFORMATION));
VELTRANE_SAME_FIELD(PROCESS_INFORMATION, hProcess);
VELTRANE_SAME_FIELD(PROCESS_INFORMATION, hThread);
VELTRANE_SAME_FIELD(PROCESS_INFORMATION, dwProcessId);
VELTRANE_SAME_FIELD(PROCESS_INFORMATION, dwThreadId);

#undef VELTRANE_SAME_FIELD

// commandLine is not const because the system may write to it during the call: pass a buffer of
// your own, as startProcess does, never a literal.
BOOL CreateProcessW(const char16_t* applicationName, char16_t* commandLine,
                    SECURITY_ATTRIBUTES* processAttributes, SECURITY_ATTRIBUTES* threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, void* environment,
                    const char16_t* currentDirectory, STARTUPINFOW* startupInfo,
                    PROCESS_INFORMATION* processInformation) {
    return ::CreateProcessW(as_wcstr(applicationName), as_writable_wcstr(commandLine),
                            reinterpret_cast<::SECURITY_ATTRIBUTES*>(processAttributes),
                            reinterpret_cast<::SECURITY_ATTRIBUTES*>(threadAttributes), inheritHandles,
                            creationFlags, environment, as_wcstr(currentDirectory),
                            reinterpret_cast<::STARTUPINFOW*>(startupInfo),
                            reinterpret_cast<::PROCESS_INFORMATION*>(processInformation));
}

DWORD GetCurrentProcessId() { return ::GetCurrentProcessId(); }

// Failure is null, so a KernelObjectHandle can own the result; the caller closes it.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId) {
    return ::OpenProcess(desiredAccess, inheritHandle, processId);
}

// A path that does not fit is cut off and size is returned: with 260 units, 260 means truncated
// and anything from 1 to 259 is a whole path.
DWORD GetModuleFileNameW(HMODULE module, char16_t* fileName, DWORD size) {
    return ::GetModuleFileNameW(static_cast<::HMODULE>(module), as_writable_wcstr(fileName), size);
}

char16_t** CommandLineToArgvW(const char16_t* commandLine, int* numArgs) {
    // Made on the first call and kept for the rest of the run.
    static const SystemFunction<decltype(::CommandLineToArgvW)> split(L"shell32.dll", "CommandLineToArgvW");
    const auto function = split.get();
    // Null is also how CommandLineToArgvW itself reports failure, so callers need one test for
    // both.
    if (function == nullptr) return nullptr;
    return as_writable_u16cstr_array(function(as_wcstr(commandLine), numArgs));
}

// Null means success; on failure the same pointer comes back.
void* LocalFree(void* memory) { return ::LocalFree(memory); }

// Null when the process has no console.
HWND GetConsoleWindow() { return ::GetConsoleWindow(); }

}  // namespace win32
