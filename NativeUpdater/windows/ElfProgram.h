// Whether a file is a complete ELF program.
#pragma once

#include "NativeUpdater/windows/ImageBytes.h"

namespace veltrane::updater {

// Complete for an ELF executable or position-independent executable (ET_EXEC, ET_DYN), 32- or
// 64-bit, of either byte order, whose program header table and every segment's bytes in the
// file lie within it. What only tools read, such as section headers, is not checked.
ImageCheck checkElfProgram(ImageBytes& bytes);

}  // namespace veltrane::updater
