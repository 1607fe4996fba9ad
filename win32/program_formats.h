// The kinds of file this system starts as a program, and for which machine.
#pragma once

#include <cstdint>

namespace win32 {

// The machine of an ELF program, as its identification and header name it.
struct ElfMachine {
    // EI_CLASS: 1 for 32-bit, 2 for 64-bit.
    unsigned char elfClass;
    // EI_DATA: 1 for little-endian, 2 for big-endian.
    unsigned char byteOrder;
    // e_machine.
    std::uint16_t machine;
};

struct ProgramFormats {
    // A PE image for x86.
    bool portableExecutable;
    // A PE image for x64 too: the system is 64-bit.
    bool portableExecutable64;
    // An ELF executable or position-independent executable for elfMachine.
    bool elf;
    ElfMachine elfMachine;
    // Text beginning with "#!" whose interpreter isInterpreter takes.
    bool script;
    // Whether path, the interpreter a script's first line names, is a program file of this
    // system: it exists and may be executed. Null where there are no scripts.
    bool (*isInterpreter)(const char* path);
};

// Windows starts PE images for x86, and for x64 where it is 64-bit; POSIX systems start
// ELF programs of their own machine and scripts.
ProgramFormats programFormats();

}  // namespace win32
