// A fresh folder that is also the current directory for the test, so programs the test
// starts inherit it and leave their traces there.
#pragma once

#include <optional>

#include "tests/support/TempFolder.h"

namespace win32::testing {

class CurrentFolderTest : public veltrane::testing::TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        previous_.emplace();
        std::filesystem::current_path(std_path());
    }
    // Windows cannot remove a folder that is some process's current directory.
    void TearDown() override {
        previous_.reset();
        TempFolder::TearDown();
    }

private:
    std::optional<veltrane::testing::current_directory_guard> previous_;
};

}  // namespace win32::testing
