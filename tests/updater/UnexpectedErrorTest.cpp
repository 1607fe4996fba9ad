// An exception anywhere in a run ends in the catch-all's message and exit code 1: the entry
// point itself, with one allocation of the run failing, each in turn.
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "veltrane/win32/WideMain.h"
#include "win32/ui.h"

namespace {

// The allocation that fails, counted from when the countdown is set; none while it is 0.
long allocationsUntilFailure = 0;

}  // namespace

void* operator new(std::size_t size) {
    if (allocationsUntilFailure > 0 && --allocationsUntilFailure == 0) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// This operator new allocates with malloc, which GCC does not know when it sees the free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Whether a message box can be seen here: our POSIX layer writes it to standard error;
// Wine without a display shows nothing.
bool messageBoxesShow() {
    ::testing::internal::CaptureStderr();
    win32::MessageBoxW(nullptr, u"probe", u"probe", win32::MB_OK);
    return !::testing::internal::GetCapturedStderr().empty();
}

TEST(UnexpectedError, AnyFailedAllocationEndsInTheMessageAndExitCodeOne) {
    const std::string message = "Unexpected error has occured, please restart the game.";
    const bool visible = messageBoxesShow();
    // A simulated run: the whole flow, no file touched and no launcher started.
    std::vector<std::u16string> arguments = {u"NativeUpdater.exe", u"C:\\launcher.exe", u"C:\\launcher.exe.new",
                                             u"--simulate_COMPLETE_SUCCESS", u"--some-argument"};
    std::vector<char16_t*> argv;
    for (std::u16string& argument : arguments) argv.push_back(argument.data());
    int endedRuns = 0;
    for (long allocation = 1;; ++allocation) {
        ::testing::internal::CaptureStderr();
        allocationsUntilFailure = allocation;
        const int result = wideMain(static_cast<int>(argv.size()), argv.data());
        const bool failed = allocationsUntilFailure == 0;
        allocationsUntilFailure = 0;
        const bool told = ::testing::internal::GetCapturedStderr().find(message) != std::string::npos;
        if (!failed) {
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(told);
            break;
        }
        // The log drops a line it cannot make and the run goes on; any other failure ends it.
        EXPECT_TRUE(result == 0 || result == 1) << "allocation " << allocation << ": " << result;
        if (visible) {
            EXPECT_EQ(told, result == 1) << "allocation " << allocation;
        }
        if (result == 1) ++endedRuns;
    }
    EXPECT_GT(endedRuns, 0);
}

}  // namespace
