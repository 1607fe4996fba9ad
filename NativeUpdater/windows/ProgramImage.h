// Whether a new version is a complete program of this system, before it replaces the
// installed launcher: a download that stopped, or an error page saved under its name, must
// never take the place of a working program.
#pragma once

#include "NativeUpdater/windows/ImageBytes.h"
#include "win32/program_formats.h"
#include "win32/types.h"

namespace veltrane::updater {

// Complete for bytes beginning with "#!".
ImageCheck checkScript(ImageBytes& bytes);

// Complete for a complete program of one of formats (checkPortableExecutable,
// checkElfProgram, checkScript); Unreadable as soon as a check could not read a piece.
ImageCheck checkImage(ImageBytes& bytes, const win32::ProgramFormats& formats);

// Whether file is a complete program of the formats this system starts. Opens it once,
// sharing it with every other holder, and reads only its headers, in pieces of a few hundred
// bytes, whatever its size. TRUE for a complete program; FALSE with last error
// ERROR_BAD_EXE_FORMAT for anything else, or with the error of the open or read that failed
// (ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION, ...), which may pass on a later try.
win32::BOOL checkProgram(const char16_t* file);

}  // namespace veltrane::updater
