// A fresh folder that is also the current directory for the test, so programs the test
// starts inherit it and leave their traces there.
#pragma once

#include <filesystem>

#include "tests/win32/TempFolder.h"

namespace win32::testing {

class CurrentFolderTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    // Windows cannot remove a folder that is some process's current directory.
    void TearDown() override {
        std::filesystem::current_path(previous_);
        TempFolderTest::TearDown();
    }

private:
    std::filesystem::path previous_;
};

}  // namespace win32::testing
