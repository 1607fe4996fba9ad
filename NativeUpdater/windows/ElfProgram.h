// Whether a file is a complete ELF program for this machine.
#pragma once

#include "NativeUpdater/windows/ImageBytes.h"
#include "win32/program_formats.h"

namespace veltrane::updater {

// Complete for an ELF executable (ET_EXEC) or position-independent executable for machine,
// of its class and byte order, whose program header table and every segment's bytes in the
// file lie within it. An ET_DYN file is a program when it names an interpreter (PT_INTERP)
// or is a static position-independent executable (DF_1_PIE in its dynamic section); any
// other is a shared library, which the kernel would map and jump into as if it were one.
// What only tools read, such as section headers, is not checked.
ImageCheck checkElfProgram(ImageBytes& bytes, const win32::ElfMachine& machine);

}  // namespace veltrane::updater
