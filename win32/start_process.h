// Starting a program that runs on its own: nothing waits for it, so its process and thread
// handles are closed at once.
#pragma once

#include <string>

#include "win32/process.h"
#include "win32/scoped_handle.h"
#include "win32/types.h"

namespace win32 {

// Starts the program that commandLine names (its first token), with CreateProcessW's
// creationFlags and nothing inherited. False with the last error set when it cannot start.
inline bool startProcess(std::u16string commandLine, DWORD creationFlags) {
    STARTUPINFOW startupInfo{};
    startupInfo.cb = sizeof(startupInfo);
    PROCESS_INFORMATION processInformation{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr,
                        &startupInfo, &processInformation)) {
        return false;
    }
    const KernelObjectHandle thread(processInformation.hThread);
    const KernelObjectHandle process(processInformation.hProcess);
    return true;
}

}  // namespace win32
