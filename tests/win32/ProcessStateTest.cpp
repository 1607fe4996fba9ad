// Whether a process still runs, as the updater asks it of another updater's id.
#include <gtest/gtest.h>

#include "tests/win32/ChildExit.h"
#include "tests/win32/CurrentFolderTest.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/scoped_handle.h"
#include "win32/sync.h"

namespace win32 {
namespace {

TEST(ProcessState, ARunningProcessOpensAndHasNotEnded) {
    const KernelObjectHandle self(OpenProcess(SYNCHRONIZE, FALSE, GetCurrentProcessId()));
    ASSERT_TRUE(self.valid()) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(self.get(), 0), WAIT_TIMEOUT);
}

// The recorder leaves its record in its current directory: the test's own folder.
using EndedProcess = testing::CurrentFolderTest;

// Windows forgets an ended process once its last handle is closed; Wine may still answer for
// it a moment longer, as ended.
TEST_F(EndedProcess, IsSeenToHaveEnded) {
    std::u16string commandLine = u"Z:" + veltrane::testing::windows_text(ARGV_RECORDER_PATH);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &started));
    testing::waitForExit(started);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    const KernelObjectHandle ended(OpenProcess(SYNCHRONIZE, FALSE, started.dwProcessId));
    if (ended.valid()) {
        EXPECT_EQ(WaitForSingleObject(ended.get(), 0), WAIT_OBJECT_0);
    } else {
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

}  // namespace
}  // namespace win32
