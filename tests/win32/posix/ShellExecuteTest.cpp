// Opening an address on POSIX: xdg-open from PATH, played by a script that records its
// arguments.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "veltrane/common/Utf.h"
#include "tests/support/TempFolder.h"
#include "tests/support/posix/ScopedEnvironmentVariable.h"
#include "win32/errors.h"
#include "win32/shell.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Runs ShellExecuteW with a PATH of one private folder, in which a test may install a script named
// xdg-open that records its arguments. The returned HINSTANCE is really a number, above 32 for
// success and an error code otherwise, so it is compared as an integer. Tests then read the
// record, or ask waitpid whether any child process exists.
std::uintptr_t value(HINSTANCE result) { return reinterpret_cast<std::uintptr_t>(result); }

class ShellExecuteTest : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        std::filesystem::create_directory(bin());
        path_.emplace("PATH", bin().c_str());
    }
    void TearDown() override {
        path_.reset();
        TempFolder::TearDown();
    }

    std::filesystem::path bin() const { return std_path(u"bin"); }
    std::filesystem::path record() const { return std_path(u"opened"); }

    void installXdgOpen(std::filesystem::perms permissions) const {
        // The script writes the argument count on the first line and then one argument per line,
        // so an address split at its space would start the record with 2 instead of 1.
        std::ofstream(bin() / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record().string() << "'\n";
        std::filesystem::permissions(bin() / "xdg-open", permissions);
    }

    std::optional<veltrane::testing::ScopedEnvironmentVariable> path_;
};

TEST_F(ShellExecuteTest, StartsXdgOpenWithTheAddressAsOneArgument) {
    installXdgOpen(std::filesystem::perms::owner_all);
    const std::u16string address = u"https://example.test/a b?x=1&y=$(touch pwned);'\"`\u00e4";
    for (const char16_t* operation : {static_cast<const char16_t*>(nullptr), u"open"}) {
        EXPECT_GT(value(ShellExecuteW(nullptr, operation, address.c_str(), nullptr, nullptr, SW_SHOW)), 32u);
        // Waiting for the child both reaps it and makes sure the record is complete before it is
        // read.
        int status = -1;
        ASSERT_GT(::waitpid(-1, &status, 0), 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(read_file(std_path(u"opened")), "1\n" + veltrane::to_utf8(address) + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(ShellExecuteTest, WithoutAUsableXdgOpenNothingStarts) {
    EXPECT_EQ(value(ShellExecuteW(nullptr, nullptr, u"https://example.test/", nullptr, nullptr, SW_SHOW)),
              ERROR_FILE_NOT_FOUND);
    // The script now exists but lacks execute permission, which has to be reported differently
    // from a missing one.
    installXdgOpen(std::filesystem::perms::owner_read);
    EXPECT_EQ(value(ShellExecuteW(nullptr, nullptr, u"https://example.test/", nullptr, nullptr, SW_SHOW)),
              ERROR_ACCESS_DENIED);
    // ECHILD means the process has no child at all, neither running nor left unreaped by the
    // failed attempts.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ShellExecuteTest, OtherOperationsHaveNoProgram) {
    installXdgOpen(std::filesystem::perms::owner_all);
    EXPECT_EQ(value(ShellExecuteW(nullptr, u"print", u"https://example.test/", nullptr, nullptr, SW_SHOW)),
              SE_ERR_NOASSOC);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace win32
