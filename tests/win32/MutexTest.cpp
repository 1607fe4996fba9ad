// Named mutexes within one process, on both builds: under Wine these are Windows' own.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace win32 {
namespace {

// Under Wine every process of the prefix shares the names.
std::string uniqueName() {
    std::random_device random;
    return "win32-tests-" + std::to_string(random()) + "-" + std::to_string(random());
}

// Set before each call, so that a call that leaves the last error alone shows.
constexpr DWORD kUnrelatedError = 1234;

HANDLE createMutex(const char* name, DWORD& lastError) {
    SetLastError(kUnrelatedError);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    lastError = GetLastError();
    return mutex;
}

TEST(CreateMutexA, ExistsWhileAnyHandleIsOpen) {
    const std::string name = uniqueName();
    DWORD lastError = 0;
    HANDLE first = createMutex(name.c_str(), lastError);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(lastError, ERROR_SUCCESS);

    HANDLE second = createMutex(name.c_str(), lastError);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(lastError, ERROR_ALREADY_EXISTS);
    EXPECT_NE(second, first);

    EXPECT_TRUE(CloseHandle(first));
    HANDLE third = createMutex(name.c_str(), lastError);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(lastError, ERROR_ALREADY_EXISTS);

    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(CloseHandle(third));
    HANDLE again = createMutex(name.c_str(), lastError);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(lastError, ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(again));
}

TEST(CreateMutexA, UnnamedMutexesAreAlwaysNew) {
    std::vector<HANDLE> held;
    for (const char* name : {static_cast<const char*>(nullptr), "", ""}) {
        DWORD lastError = 0;
        HANDLE mutex = createMutex(name, lastError);
        ASSERT_NE(mutex, nullptr);
        EXPECT_EQ(lastError, ERROR_SUCCESS);
        held.push_back(mutex);
    }
    for (HANDLE mutex : held) EXPECT_TRUE(CloseHandle(mutex));
}

// Ownership within one thread and one handle, where Windows (which counts it per thread) and
// our POSIX layer (per handle) agree.
TEST(ReleaseMutex, OwnershipComesFromCreatingOrWaitingOnce) {
    const std::string name = uniqueName();
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(mutex, nullptr);
    EXPECT_TRUE(ReleaseMutex(mutex)) << "its creator owns it";
    SetLastError(kUnrelatedError);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    // Nobody else holds it, so a wait owns it at once, once more each time.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    // Asking for ownership of a mutex that exists gets none.
    HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
    const DWORD lastError = GetLastError();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(lastError, ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(ReleaseMutex(second));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(CloseHandle(mutex));

    HANDLE unnamed = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(unnamed, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(unnamed));
    EXPECT_TRUE(CloseHandle(unnamed));

    EXPECT_FALSE(ReleaseMutex(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
}  // namespace win32
