// System functions looked up in the system folder: what a caller sees when a library or a
// function is not there.
#include <gtest/gtest.h>

#include "win32/windows/system_library.h"

namespace win32 {
namespace {

constexpr wchar_t kMissingLibrary[] = L"veltrane-no-such-library.dll";

TEST(SystemFunction, FindsTheFunctionOfTheSystemLibrary) {
    const FARPROC found = findSystemFunction(L"user32.dll", "MessageBoxW");
    ASSERT_NE(found, nullptr) << ::GetLastError();
    EXPECT_EQ(found, ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "MessageBoxW"));
}

TEST(SystemFunction, MissingLibraryOrFunctionFailsWithItsError) {
    ::SetLastError(0);
    EXPECT_EQ(findSystemFunction(kMissingLibrary, "Anything"), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<::DWORD>(ERROR_MOD_NOT_FOUND));
    ::SetLastError(0);
    EXPECT_EQ(findSystemFunction(L"kernel32.dll", "VeltraneNoSuchFunction"), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<::DWORD>(ERROR_PROC_NOT_FOUND));
}

TEST(SystemFunction, RemembersWhyItCouldNotBeHad) {
    const SystemFunction<int()> missing(kMissingLibrary, "Anything");
    for (int call = 0; call < 2; ++call) {
        ::SetLastError(0);
        EXPECT_EQ(missing.get(), nullptr);
        EXPECT_EQ(::GetLastError(), static_cast<::DWORD>(ERROR_MOD_NOT_FOUND));
    }
}

}  // namespace
}  // namespace win32
