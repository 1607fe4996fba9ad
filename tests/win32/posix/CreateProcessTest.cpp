// What a started program receives on POSIX beyond its arguments: its environment, its
// descriptors and its signal state, seen by small shell scripts; and what its handle does.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "veltrane/common/Utf.h"
#include "tests/support/posix/ScopedEnvironmentVariable.h"
#include "tests/win32/ChildExit.h"
#include "tests/win32/CurrentFolderTest.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/sync.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Scripts write to "out" in their current directory, the test's folder.
class CreateProcessPosixTest : public testing::CurrentFolderTest {
protected:
    // A script in the folder, started with arguments; the result of CreateProcessW.
    BOOL startScript(const std::string& body, const std::u16string& arguments, BOOL inheritHandles,
                     PROCESS_INFORMATION& started) {
        write_file(std_path(u"script"), "#!/bin/sh\n" + body);
        // The script is started directly through its "#!" line, which needs the execute bit.
        std::filesystem::permissions(std_path(u"script"), std::filesystem::perms::owner_all);
        // The quotes keep a path with spaces in one piece. CreateProcessW may write to the command
        // line, so it gets a local, writable string.
        std::u16string commandLine = u"\"" + windows_path(u"script") + u"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started = PROCESS_INFORMATION{};
        return CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, inheritHandles, 0, nullptr, nullptr,
                              &startup, &started);
    }

    // Runs the script to its end and returns what it wrote to the file "out".
    std::string scriptOutput(const std::string& body, const std::u16string& arguments = u"",
                             BOOL inheritHandles = FALSE) {
        PROCESS_INFORMATION started;
        if (!startScript(body, arguments, inheritHandles, started)) return "<not started>";
        // The output is complete only once the script has ended, so the wait comes before the
        // read. It also reaps the child, and the handles are closed after that.
        EXPECT_EQ(testing::waitForExit(started), 0u);
        EXPECT_TRUE(CloseHandle(started.hThread));
        EXPECT_TRUE(CloseHandle(started.hProcess));
        return read_file(std_path(u"out"));
    }
};

TEST_F(CreateProcessPosixTest, FileWithoutExecutePermissionIsAccessDenied) {
    write_file(std_path(u"plain"), "#!/bin/sh\n");
    // Reading and writing stay allowed, so the execute bit is all that is missing.
    std::filesystem::permissions(std_path(u"plain"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::u16string commandLine = windows_path(u"plain");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    EXPECT_FALSE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                &started));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(CreateProcessPosixTest, InheritsEnvironmentAndCurrentDirectory) {
    const veltrane::testing::ScopedEnvironmentVariable variable("VELTRANE_TEST_VALUE", "a b\xc3\xa4");
    // pwd -P prints the path with links resolved, hence the canonical path in the comparison.
    const std::string output = scriptOutput("printf '%s|%s' \"$VELTRANE_TEST_VALUE\" \"$(pwd -P)\" > out\n");
    EXPECT_EQ(output, "a b\xc3\xa4|" + std::filesystem::canonical(std_path()).string());
}

// The script tells whether descriptor $1 is open in it.
constexpr const char* kReportDescriptor = "if (true >&\"$1\") 2>/dev/null; then echo open; else echo closed; fi > out\n";

TEST_F(CreateProcessPosixTest, DescriptorsAreInheritedOnlyWhenAsked) {
    int pipeFds[2];
    // pipe sets no close-on-exec flag, so a plain exec would pass both ends on; "closed" below
    // must be the work of CreateProcessW.
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The write end, because the script tests the descriptor by redirecting output to it.
    const std::u16string arguments = veltrane::to_utf16(std::to_string(pipeFds[1]));
    EXPECT_EQ(scriptOutput(kReportDescriptor, arguments, FALSE), "closed\n");
    EXPECT_EQ(scriptOutput(kReportDescriptor, arguments, TRUE), "open\n");
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // The standard streams reach the child even when inheritance is not asked for.
    EXPECT_EQ(scriptOutput(kReportDescriptor, u"2", FALSE), "open\n");
}

TEST_F(CreateProcessPosixTest, MutexHandlesAreNeverInherited) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "win32-tests-inherited");
    ASSERT_NE(mutex, nullptr);
    // Inheritance is asked for here, so the mutex must be held back on its own account. $$ is the
    // shell's pid, so the listing shows the shell's descriptors and not those of ls.
    const std::string targets = scriptOutput("ls -l /proc/$$/fd/ > out\n", u"", TRUE);
    EXPECT_EQ(targets.find("win32-tests-inherited"), std::string::npos) << targets;
    EXPECT_TRUE(CloseHandle(mutex));
}

// The bit for signal in a mask line of /proc/<pid>/status ("SigBlk:\t<hex>").
bool hasSignal(const std::string& status, const std::string& field, int signal) {
    const std::size_t at = status.find(field + ":");
    // A missing field counts as set, so the tests, which expect false, fail instead of passing on
    // an unreadable status.
    if (at == std::string::npos) return true;
    const unsigned long long mask = std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
    // Signal n is bit n - 1: where SIGUSR1 is 10, a mask of 200 hex has bit 9 set and gives true.
    return (mask >> (signal - 1)) & 1u;
}

TEST_F(CreateProcessPosixTest, StartsWithDefaultSignalHandling) {
    sigset_t blocked;
    sigset_t previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    // A blocked mask and an ignored signal both survive fork and exec, so without a reset the
    // child would start with them.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask), 0);
    struct sigaction ignore {};
    struct sigaction previousAction {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGUSR2, &ignore, &previousAction), 0);

    // Read by the shell itself: around a fork it blocks every signal for a moment.
    const std::string status = scriptOutput("while read -r line; do echo \"$line\"; done < /proc/$$/status > out\n");
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::sigaction(SIGUSR2, &previousAction, nullptr);
    EXPECT_FALSE(hasSignal(status, "SigBlk", SIGUSR1)) << status;
    EXPECT_FALSE(hasSignal(status, "SigIgn", SIGUSR2)) << status;
}

// Closing a handle never waits; the child stays this process's child until it is reaped.
// The child waits for a line on an inherited pipe, written only once the handle is closed.
TEST_F(CreateProcessPosixTest, ClosingTheHandleOfARunningChildDoesNotWait) {
    int pipeFds[2];
    // Both ends start as close-on-exec and only the read end is released below, so the child does
    // not get the write end.
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    ASSERT_EQ(::fcntl(pipeFds[0], F_SETFD, 0), 0);
    PROCESS_INFORMATION started;
    const bool startedOk =
        startScript("read line <&\"$1\"\n", veltrane::to_utf16(std::to_string(pipeFds[0])), TRUE, started);
    ::close(pipeFds[0]);
    ASSERT_TRUE(startedOk);

    EXPECT_TRUE(CloseHandle(started.hThread));
    // Runs on another thread so that a close that waits for the child shows up as a timeout
    // instead of hanging the test.
    std::future<BOOL> closed = std::async(std::launch::async, [&] { return CloseHandle(started.hProcess); });
    const bool closedAtOnce = closed.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Written before closedAtOnce is checked: the line ends the child, so even a close that waited
    // for it can return and get() does not block forever.
    EXPECT_EQ(::write(pipeFds[1], "go\n", 3), 3);
    ::close(pipeFds[1]);
    EXPECT_TRUE(closedAtOnce);
    EXPECT_TRUE(closed.get());
    // The wait goes by pid, so it still works with the process handle closed.
    EXPECT_EQ(testing::waitForExit(started), 0u);
}

TEST_F(CreateProcessPosixTest, ClosingTheHandleOfAnEndedChildReapsIt) {
    PROCESS_INFORMATION started;
    ASSERT_TRUE(startScript("exit 0\n", u"", FALSE, started));
    const pid_t pid = static_cast<pid_t>(started.dwProcessId);
    siginfo_t ended{};
    // WNOWAIT waits for the child's end but leaves it unreaped, so the reaping is left to
    // CloseHandle.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(CloseHandle(started.hThread));
    EXPECT_TRUE(CloseHandle(started.hProcess));
    // -1 with ECHILD means the child is already gone; an unreaped one would return its pid.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(CreateProcessPosixTest, UnsupportedRequestsFail) {
    // No such file is created, yet both calls must report an unsupported request and not a missing
    // file.
    std::u16string commandLine = windows_path(u"x");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // An environment block ends with two NULs: the one written here and the literal's own.
    char16_t environment[] = u"A=b\0";
    EXPECT_FALSE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, environment, nullptr,
                                &startup, &started));
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    // The environment is null this time, so the current directory is the only unsupported
    // argument.
    EXPECT_FALSE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, u"Z:\\",
                                &startup, &started));
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
}

}  // namespace
}  // namespace win32
