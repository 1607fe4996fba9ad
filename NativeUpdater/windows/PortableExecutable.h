// Whether a file is a complete Windows program: a PE image for x86 or x64.
#pragma once

#include "NativeUpdater/windows/ImageBytes.h"

namespace veltrane::updater {

// Complete for an executable PE image (not a DLL) for x86 (PE32) or x64 (PE32+) whose DOS and
// NT headers, section table, every section's raw data and, when it is signed, certificate
// table lie within the file. Data after all of them, as an installer appends, is allowed.
ImageCheck checkPortableExecutable(ImageBytes& bytes);

}  // namespace veltrane::updater
