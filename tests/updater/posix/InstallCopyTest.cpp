// The install across volumes when the disk fills up, which only our POSIX layer can bring
// about here: a file size limit makes the copy's writes fail partway.
#include <sys/resource.h>

#include <csignal>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "NativeUpdater/windows/InstallCopy.h"
#include "tests/updater/InstallCopyFixture.h"
#include "win32/errors.h"

namespace veltrane::updater {
namespace {

using namespace veltrane::testing;
using InstallCopy = InstallCopyFixture;

TEST_F(InstallCopy, ACopyThatRunsOutOfSpaceLeavesNoPartOfIt) {
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const win32::BOOL copied = copyIntoPlace(source().c_str(), target().c_str());
    const win32::DWORD error = win32::GetLastError();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(copied);
    EXPECT_EQ(error, win32::ERROR_GEN_FAILURE);
    EXPECT_EQ(read_file(std_path(u"game/launcher.exe")), "old version");
    EXPECT_EQ(read_file(std_path(u"download/new \u00e4\u20ac\U0001D11E.exe")), newBytes);
    EXPECT_EQ(gameFolder(), std::set<std::string>{"launcher.exe"});
}

}  // namespace
}  // namespace veltrane::updater
