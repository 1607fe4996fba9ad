// A fresh, uniquely named folder for each test, removed with all it holds afterwards.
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

    // The folder, and a name inside it, in the platform's own text for the win32 calls.
    std::u16string folder() const { return folder_.u16string(); }
    std::u16string inFolder(std::u16string_view name) const { return (folder_ / name).u16string(); }

    // Makes a file holding bytes.
    void writeFile(std::u16string_view name, std::string_view bytes) const;

    std::filesystem::path folder_;
};

}  // namespace win32::testing
