// A whole test program with one environment variable naming a folder of its own, made when
// the program starts and removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/support/posix/ScopedEnvironmentVariable.h"

namespace veltrane::testing {

class PrivateFolderEnvironment : public ::testing::Environment {
public:
    PrivateFolderEnvironment(std::string variable, std::string prefix)
        : variable_(std::move(variable)), prefix_(std::move(prefix)) {}

    void SetUp() override {
        folder_ = make_unique_folder(prefix_);
        setting_.emplace(variable_.c_str(), folder_.c_str());
    }
    void TearDown() override {
        setting_.reset();
        remove_folder(folder_);
    }

private:
    std::string variable_;
    std::string prefix_;
    std::filesystem::path folder_;
    std::optional<ScopedEnvironmentVariable> setting_;
};

}  // namespace veltrane::testing
