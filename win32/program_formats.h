// The kinds of file this system starts as a program.
#pragma once

namespace win32 {

struct ProgramFormats {
    // A PE image for x86 or x64.
    bool portableExecutable;
    // An ELF executable or position-independent executable.
    bool elf;
    // Text beginning with "#!", which names its interpreter.
    bool script;
};

// Windows starts PE images; POSIX systems start ELF programs and scripts.
ProgramFormats programFormats();

}  // namespace win32
