// A fresh, uniquely named folder for each test, removed with all it holds afterwards. The
// helpers work through std::filesystem, independently of the calls under test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace win32::testing {

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder, and a name inside it ('/' between names), as Windows text for the win32
    // calls: backslashes between names, rooted on the current drive on POSIX.
    std::u16string folder() const { return windowsText(folder_); }
    std::u16string inFolder(std::u16string_view name) const { return windowsText(folder_ / name); }
    static std::u16string windowsText(const std::filesystem::path& path);

    void writeFile(std::u16string_view name, std::string_view bytes) const;
    std::string readFile(std::u16string_view name) const;
    void makeFolder(std::u16string_view name) const;
    void makeReadOnly(std::u16string_view name) const;
    // Whether anything, a dangling link included, has that name.
    bool exists(std::u16string_view name) const;

    std::filesystem::path folder_;
};

}  // namespace win32::testing
