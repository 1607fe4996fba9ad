// Windows starts PE images only: for x86 always, for x64 where the system is 64-bit.
#include "win32/program_formats.h"

#include "win32/windows/system_library.h"

namespace win32 {
namespace {

// Declared here: the SDK declares them only for the Windows versions that brought them.
using IsWow64Process2Function = BOOL WINAPI(HANDLE process, USHORT* processMachine, USHORT* nativeMachine);
using IsWow64ProcessFunction = BOOL WINAPI(HANDLE process, BOOL* wow64);
using GetMachineTypeAttributesFunction = HRESULT WINAPI(USHORT machine, int* attributes);
// MACHINE_ATTRIBUTES' UserEnabled: user-mode programs for the machine run.
constexpr int kUserEnabled = 1;

// Whether a 64-bit program for x64 starts here. The updater itself is a 32-bit program, so
// the system tells what it is by how it runs it.
bool runsX64() {
    static const SystemFunction<IsWow64Process2Function> isWow64Process2(L"kernel32.dll", "IsWow64Process2");
    if (const auto function = isWow64Process2.get()) {
        USHORT process = IMAGE_FILE_MACHINE_UNKNOWN;
        USHORT native = IMAGE_FILE_MACHINE_UNKNOWN;
        if (!function(::GetCurrentProcess(), &process, &native)) return false;
        if (native == IMAGE_FILE_MACHINE_AMD64) return true;
        if (native != IMAGE_FILE_MACHINE_ARM64) return false;
        // Windows on ARM runs x64 programs only from Windows 11 on, which can say so.
        static const SystemFunction<GetMachineTypeAttributesFunction> attributesOf(L"kernel32.dll",
                                                                                  "GetMachineTypeAttributes");
        const auto attributes = attributesOf.get();
        int machine = 0;
        return attributes != nullptr && attributes(IMAGE_FILE_MACHINE_AMD64, &machine) == S_OK &&
               (machine & kUserEnabled) != 0;
    }
    // Before Windows 10 the only 64-bit Windows that runs x86 programs is the x64 one.
    static const SystemFunction<IsWow64ProcessFunction> isWow64Process(L"kernel32.dll", "IsWow64Process");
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
