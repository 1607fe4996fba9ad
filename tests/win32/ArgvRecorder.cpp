// A program that plays the started application: it writes the arguments it was given,
// argv[0] included, to the file "recorded-argv" in its current directory, each in UTF-8
// and followed by a zero byte.
#include <cstdio>
#include <string>

#include "veltrane/common/Utf.h"
#include "veltrane/win32/WideMain.h"

int wideMain(int argc, char16_t** argv) {
    std::string record;
    for (int i = 0; i < argc; ++i) {
        record += veltrane::to_utf8(argv[i]);
        record += '\0';
    }
    std::FILE* file = std::fopen("recorded-argv", "wb");
    if (file == nullptr) return 1;
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
