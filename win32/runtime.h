// The C runtime's file streams, with errno in the Windows runtime's numbering on every
// build, and the wide standard-error stream.
#pragma once

#include <cstdio>
#include <string_view>

#include "win32/scoped_handle.h"

namespace win32 {

// errno after a failure uses the Windows runtime numbering (ENOENT 2, ENAMETOOLONG 38, ...).
std::FILE* _wfopen(const char16_t* fileName, const char16_t* mode);
int fclose(std::FILE* stream);
std::size_t fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream);
std::size_t fread(void* data, std::size_t size, std::size_t count, std::FILE* stream);
int fflush(std::FILE* stream);
// The stream's end-of-file and error indicators; they leave errno alone.
int feof(std::FILE* stream);
int ferror(std::FILE* stream);

// Writes text to standard error as wide text and flushes it.
void writeStandardErrorW(std::u16string_view text);

// A stream from _wfopen.
struct StreamTraits {
    using handle_type = std::FILE*;
    static std::FILE* invalid() { return nullptr; }
    static void close(std::FILE* stream) { win32::fclose(stream); }
};
using Stream = ScopedHandle<StreamTraits>;

}  // namespace win32
