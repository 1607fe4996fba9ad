// Named objects are files that outlive their handles. The whole test program keeps them
// in a runtime folder of its own, removed at the end, so tests leave none behind.
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/posix/ScopedEnvironmentVariable.h"

namespace win32::testing {
namespace {

class PrivateObjectFolder : public ::testing::Environment {
public:
    void SetUp() override {
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        do {
            folder_ = base / ("process-tests-runtime-" + std::to_string(random()) + std::to_string(random()));
        } while (!std::filesystem::create_directory(folder_));
        runtimeFolder_.emplace("XDG_RUNTIME_DIR", folder_.c_str());
    }
    void TearDown() override {
        runtimeFolder_.reset();
        std::filesystem::remove_all(folder_);
    }

private:
    std::filesystem::path folder_;
    std::optional<veltrane::testing::ScopedEnvironmentVariable> runtimeFolder_;
};

::testing::Environment* const privateObjectFolder =
    ::testing::AddGlobalTestEnvironment(new PrivateObjectFolder);

}  // namespace
}  // namespace win32::testing
