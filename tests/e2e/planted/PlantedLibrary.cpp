// A library to plant beside a program under the name of a system library. When it is
// loaded it appends the path it was loaded from, in UTF-16 and ended by a line feed, to
// the file that the environment variable VELTRANE_PLANTED_RECORD names. It lets the load
// succeed, so that a run records every library it takes from the folder, not only the first.
#include "win32/windows/windows_sdk.h"

namespace {

void recordLoad(HINSTANCE instance) {
    wchar_t record[MAX_PATH];
    wchar_t loadedFrom[MAX_PATH + 1];
    const DWORD recordLength = ::GetEnvironmentVariableW(L"VELTRANE_PLANTED_RECORD", record, MAX_PATH);
    const DWORD length = ::GetModuleFileNameW(instance, loadedFrom, MAX_PATH);
    if (recordLength == 0 || recordLength >= MAX_PATH || length == 0 || length >= MAX_PATH) return;
    const HANDLE file = ::CreateFileW(record, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    loadedFrom[length] = L'\n';
    DWORD written = 0;
    ::WriteFile(file, loadedFrom, (length + 1) * sizeof(wchar_t), &written, nullptr);
    ::CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) recordLoad(instance);
    return TRUE;
}
