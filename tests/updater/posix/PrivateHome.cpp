// The whole test program has a home folder of its own, removed at the end, so that the
// runs' logs land there and not in the user's ~/.brickfall.
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/support/posix/ScopedEnvironmentVariable.h"

namespace veltrane::updater {
namespace {

class PrivateHome : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = veltrane::testing::make_unique_folder("veltrane-home");
        home_.emplace("HOME", folder_.c_str());
    }
    void TearDown() override {
        home_.reset();
        veltrane::testing::remove_folder(folder_);
    }

private:
    std::filesystem::path folder_;
    std::optional<veltrane::testing::ScopedEnvironmentVariable> home_;
};

::testing::Environment* const privateHome = ::testing::AddGlobalTestEnvironment(new PrivateHome);

}  // namespace
}  // namespace veltrane::updater
