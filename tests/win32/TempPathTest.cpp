// GetTempPathW names a folder, ending in a backslash, on both builds.
#include <gtest/gtest.h>

#include "win32/files.h"

namespace win32 {
namespace {

TEST(TempPath, NamesAFolderEndingInABackslash) {
    const DWORD needed = GetTempPathW(0, nullptr);
    ASSERT_GT(needed, 1u);
    std::u16string buffer(needed, u'#');
    EXPECT_EQ(GetTempPathW(needed - 1, buffer.data()), needed);
    ASSERT_EQ(GetTempPathW(needed, buffer.data()), needed - 1);
    buffer.pop_back();
    EXPECT_EQ(buffer.back(), u'\\');
    EXPECT_NE(GetFileAttributesW(buffer.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

}  // namespace
}  // namespace win32
