// GetModuleFileNameW for the program's own file, on both builds: under Wine it is Windows'
// own answer, which our POSIX layer must match, down to a buffer that is too short.
#include <string>

#include <gtest/gtest.h>

#include "veltrane/common/Utf.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/native_path.h"
#include "win32/process.h"

namespace win32 {
namespace {

std::u16string ownPath() {
    std::u16string buffer(32768, u'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    EXPECT_GT(length, 0u);
    EXPECT_EQ(buffer[length], u'\0');
    buffer.resize(length);
    return buffer;
}

TEST(GetModuleFileName, NamesThisProgramsFileInFull) {
    const std::u16string path = ownPath();
    ASSERT_GE(path.size(), 3u) << veltrane::to_utf8(path);
    EXPECT_EQ(path.substr(1, 2), u":\\") << veltrane::to_utf8(path);
    const std::u16string name = path.substr(path.find_last_of(u'\\') + 1);
    EXPECT_TRUE(name == u"win32_tests" || name == u"win32_tests.exe") << veltrane::to_utf8(path);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // The platform's own calls find the same file.
    EXPECT_TRUE(std::filesystem::is_regular_file(nativePath(path))) << nativePath(path);
}

// Windows since Vista ends the cut text with a null; Wine, as Windows XP did, fills the
// buffer with text. Either way nothing past it is written.
TEST(GetModuleFileName, ShortBufferGetsWhatFitsAndNoMore) {
    const std::u16string path = ownPath();
    const DWORD length = static_cast<DWORD>(path.size());
    for (const DWORD size : {DWORD{1}, DWORD{3}, length / 2, length}) {
        std::u16string buffer(length + 8, u'#');
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetModuleFileNameW(nullptr, buffer.data(), size), size) << size;
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << size;
        EXPECT_EQ(buffer.substr(0, size - 1), path.substr(0, size - 1)) << size;
        EXPECT_TRUE(buffer[size - 1] == u'\0' || buffer[size - 1] == path[size - 1]) << size;
        EXPECT_EQ(buffer[size], u'#') << size;
    }
    std::u16string exact(length + 1, u'#');
    EXPECT_EQ(GetModuleFileNameW(nullptr, exact.data(), length + 1), length);
    EXPECT_EQ(exact, path + u'\0');
}

}  // namespace
}  // namespace win32
