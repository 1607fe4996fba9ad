// Whether a file is a complete Windows program: a PE image for a machine the system runs.
#pragma once

#include "NativeUpdater/windows/ImageBytes.h"
#include "win32/program_formats.h"

namespace veltrane::updater {

// Complete for an executable PE image (not a DLL) for x86 (PE32), or for x64 (PE32+) where
// formats.portableExecutable64, whose DOS and NT headers, section table, every section's raw
// data and, when it is signed, certificate table lie within the file, and whose signature,
// if any, holds its digest (checkSignatureDigest). Data after all of them, as an installer
// appends, is allowed.
ImageCheck checkPortableExecutable(ImageBytes& bytes, const win32::ProgramFormats& formats);

}  // namespace veltrane::updater
