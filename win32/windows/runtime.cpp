// The runtime's own streams; the Windows runtime numbers errno itself.
#include "win32/runtime.h"

#include <cwchar>
#include <string>

#include "win32/windows/windows_sdk.h"

namespace win32 {

std::FILE* _wfopen(const char16_t* fileName, const char16_t* mode) { return ::_wfopen(as_wcstr(fileName), as_wcstr(mode)); }

int fclose(std::FILE* stream) { return std::fclose(stream); }

std::size_t fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream) {
    return std::fwrite(data, size, count, stream);
}

std::size_t fread(void* data, std::size_t size, std::size_t count, std::FILE* stream) {
    // The result counts whole items, not bytes: with size 4, count 3 and 10 bytes left it is 2,
    // and feof then tells the end from an error.
    return std::fread(data, size, count, stream);
}

int fflush(std::FILE* stream) { return std::fflush(stream); }

int feof(std::FILE* stream) { return std::feof(stream); }

int ferror(std::FILE* stream) { return std::ferror(stream); }

void writeStandardErrorW(std::u16string_view text) {
    // A view need not end in a null and fputws takes no length, so a terminated copy is written; a
    // null inside the text cuts the output there.
    const std::u16string terminated(text);
    std::fputws(as_wcstr(terminated.c_str()), stderr);
    std::fflush(stderr);
}

}  // namespace win32
