// Windows starts PE images only: for x86 always, for x64 where the system is 64-bit.
#include "win32/program_formats.h"

#include "win32/windows/system_library.h"

namespace win32 {
namespace {

// Declared here: the SDK declares them only for the Windows versions that brought them.
using IsWow64Process2Function = BOOL WINAPI(HANDLE process, USHORT* processMachine, USHORT* nativeMachine);
using IsWow64ProcessFunction = BOOL WINAPI(HANDLE process, BOOL* wow64);

// Whether a program for x64 starts here. The updater itself is a 32-bit program, so the
// system tells what it is by how it runs it. Windows on ARM is taken as running no x64
// programs: only Windows 11 does, and only it could say so.
bool runsX64() {
    const SystemFunction<IsWow64Process2Function> isWow64Process2(L"kernel32.dll", "IsWow64Process2");
    if (const auto function = isWow64Process2.get()) {
        USHORT process = IMAGE_FILE_MACHINE_UNKNOWN;
        USHORT native = IMAGE_FILE_MACHINE_UNKNOWN;
        return function(::GetCurrentProcess(), &process, &native) && native == IMAGE_FILE_MACHINE_AMD64;
    }
    // Before Windows 10 the only 64-bit Windows that runs x86 programs is the x64 one.
    const SystemFunction<IsWow64ProcessFunction> isWow64Process(L"kernel32.dll", "IsWow64Process");
    const auto function = isWow64Process.get();
    BOOL wow64 = FALSE;
    return function != nullptr && function(::GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace

ProgramFormats programFormats() {
    static const bool x64 = runsX64();
    return ProgramFormats{true, x64, false, {}, false, nullptr};
}

}  // namespace win32
