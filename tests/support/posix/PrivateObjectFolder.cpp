// Named objects are files that outlive their handles. The whole test program keeps them
// in a runtime folder of its own, removed at the end, so tests leave none behind.
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/support/posix/ScopedEnvironmentVariable.h"

namespace win32::testing {
namespace {

class PrivateObjectFolder : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = veltrane::testing::make_unique_folder("veltrane-objects-runtime");
        runtimeFolder_.emplace("XDG_RUNTIME_DIR", folder_.c_str());
    }
    void TearDown() override {
        runtimeFolder_.reset();
        veltrane::testing::remove_folder(folder_);
    }

private:
    std::filesystem::path folder_;
    std::optional<veltrane::testing::ScopedEnvironmentVariable> runtimeFolder_;
};

::testing::Environment* const privateObjectFolder =
    ::testing::AddGlobalTestEnvironment(new PrivateObjectFolder);

}  // namespace
}  // namespace win32::testing
