// The guard when the named object cannot be made at all: our POSIX layer refuses a folder of
// named objects that others may write to, which is the one refusal a test can stage.
#include "NativeUpdater/windows/InstanceLock.h"

#include <sys/stat.h>

#include <optional>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/support/posix/ScopedEnvironmentVariable.h"
#include "win32/errors.h"
#include "win32/sync.h"

namespace veltrane::updater {
namespace {

using namespace veltrane::testing;

class UnusableObjectFolder : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        make_folder(std_path("veltrane-objects"));
        ASSERT_EQ(::chmod(std_path("veltrane-objects").c_str(), 0770), 0);
        runtimeFolder_.emplace("XDG_RUNTIME_DIR", std_path().c_str());
    }
    void TearDown() override {
        runtimeFolder_.reset();
        TempFolder::TearDown();
    }

private:
    std::optional<ScopedEnvironmentVariable> runtimeFolder_;
};

// Only "already exists" says that the launcher runs; a name that cannot be made says nothing
// of the kind, and the update goes ahead.
TEST_F(UnusableObjectFolder, ANameThatCannotBeMadeCountsAsFree) {
    ASSERT_EQ(win32::CreateMutexA(nullptr, win32::FALSE, "VeltraneLauncher"), nullptr);
    ASSERT_EQ(win32::GetLastError(), win32::ERROR_ACCESS_DENIED);

    InstanceLock guard("VeltraneLauncher");
    EXPECT_TRUE(guard.tryLock());
    EXPECT_TRUE(guard.unlock());
    EXPECT_TRUE(guard.tryLock()) << "a later attempt fails the same way and counts the same";
}

}  // namespace
}  // namespace veltrane::updater
