// Whether a new version is a complete program of this system, before it replaces the
// installed launcher: a download that stopped, an error page saved under its name, or a
// program for another machine must never take the place of a working program.
#pragma once

#include <cstdint>

#include "NativeUpdater/windows/ImageBytes.h"
#include "win32/program_formats.h"
#include "win32/types.h"

namespace veltrane::updater {

// Complete for text whose first line is "#!" and an interpreter that formats.isInterpreter
// takes, with no carriage return in the line: a script saved with Windows line ends names
// an interpreter whose name ends in one.
ImageCheck checkScript(ImageBytes& bytes, const win32::ProgramFormats& formats);

// Complete for a complete program of one of formats (checkPortableExecutable,
// checkElfProgram, checkScript); Unreadable as soon as a check could not read a piece.
ImageCheck checkImage(ImageBytes& bytes, const win32::ProgramFormats& formats);

// The check of file, open for reading, whose size is size, as checkProgram answers it.
win32::BOOL checkOpenProgram(win32::HANDLE file, std::uint64_t size, const win32::ProgramFormats& formats);

// Whether file is a complete program of the formats this system starts. Opens it once,
// sharing it with every other holder, and reads its headers in pieces of a few hundred
// bytes, and the whole of a signed image once, a fixed buffer at a time. TRUE for a complete
// program; FALSE with last error ERROR_BAD_EXE_FORMAT for anything else, or with the error
// of the open or read that failed (ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION,
// ERROR_HANDLE_EOF for a file that shrank, ...), which may pass on a later try.
win32::BOOL checkProgram(const char16_t* file);

}  // namespace veltrane::updater
