// The parts of the sharing claim that only our own layer has: the guard that opens of one
// file take turns under, what a refused claim leaves, and other programs' flock, which no
// Windows share mode stands behind.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/support/posix/ForkedHolder.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/posix/claim_guard.h"
#include "win32/posix/kernel_object.h"
#include "win32/posix/share_mode.h"
#include "win32/scoped_handle.h"

namespace win32::posix {
namespace {

using namespace veltrane::testing;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A byte no file reaches, as the claim's own are.
constexpr off_t kByte = std::numeric_limits<off_t>::max() - 100;

class SharingClaim : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        write_file(std_path(u"file"), "bytes");
        file_ = std_path(u"file").string();
    }
    // A description of the file of its own, as each open has.
    FileDescriptor description() const { return FileDescriptor(::open(file_.c_str(), O_RDONLY | O_CLOEXEC)); }
    FileHandle open(DWORD access, DWORD share) const {
        return FileHandle(CreateFileW(windows_path(u"file").c_str(), access, share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    // A child that takes another program's lock of the whole file: an fcntl lock, or a flock.
    ForkedHolder otherProgramsLock(bool fcntlLock, int flockOperation = LOCK_SH) const {
        return ForkedHolder([this, fcntlLock, flockOperation] {
            const int fd = ::open(file_.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const int taken = fcntlLock ? ::fcntl(fd, F_SETLK, &lock) : ::flock(fd, flockOperation);
            return fd >= 0 && taken == 0 ? 'l' : 'f';
        });
    }

    std::string file_;
};

// Two opens that try at once may both step back, but never both hold the guard.
TEST_F(SharingClaim, TheGuardIsHeldByOneDescriptionAtATime) {
    const FileDescriptor first = description();
    const FileDescriptor second = description();
    ASSERT_EQ(tryGuard(first.get(), kByte), GuardTry::Held);
    EXPECT_EQ(tryGuard(second.get(), kByte), GuardTry::Busy);
    EXPECT_EQ(tryGuard(second.get(), kByte), GuardTry::Busy) << "a try that found the guard busy holds nothing";
    releaseGuard(first.get(), kByte);
    EXPECT_EQ(tryGuard(second.get(), kByte), GuardTry::Held);
    EXPECT_EQ(tryGuard(first.get(), kByte), GuardTry::Busy);
    releaseGuard(second.get(), kByte);
}

// A holder that stays (a stopped process) is waited for a while, and then the claim goes on.
TEST_F(SharingClaim, AGuardHeldForEverIsWaitedForOnlyAWhile) {
    const FileDescriptor holder = description();
    ASSERT_EQ(tryGuard(holder.get(), kByte), GuardTry::Held);
    const FileDescriptor other = description();
    const ClaimGuard guard(other.get(), kByte);
    EXPECT_FALSE(guard.held());
    releaseGuard(holder.get(), kByte);
    const ClaimGuard next(other.get(), kByte);
    EXPECT_TRUE(next.held());
}

// Another program's lock never makes the guard wait: one over the whole file covers the
// claim's bytes too, and the claim meets it there.
TEST_F(SharingClaim, AnotherProgramsLockOverTheGuardIsNotWaitedFor) {
    ForkedHolder holder = otherProgramsLock(true);
    ASSERT_EQ(holder.report(), 'l');
    const FileDescriptor fd = description();
    EXPECT_EQ(tryGuard(fd.get(), kByte), GuardTry::Foreign);
}

// Windows knows no flock: a program that takes one, shared or exclusive, neither delays nor
// refuses an open, a move or a delete of the file.
TEST_F(SharingClaim, AnotherProgramsFlockTakesNoPart) {
    for (const int operation : {LOCK_SH, LOCK_EX}) {
        ForkedHolder holder = otherProgramsLock(false, operation);
        ASSERT_EQ(holder.report(), 'l') << operation;
        EXPECT_TRUE(open(GENERIC_READ | GENERIC_WRITE, 0).valid()) << operation << ": " << GetLastError();
        EXPECT_TRUE(MoveFileExW(windows_path(u"file").c_str(), windows_path(u"moved").c_str(), 0)) << GetLastError();
        EXPECT_TRUE(DeleteFileW(windows_path(u"moved").c_str())) << GetLastError();
        write_file(std_path(u"file"), "bytes");
    }
}

// A refused claim takes nothing with it, also while its description stays open: what it
// asked for keeps no later open out.
TEST_F(SharingClaim, ARefusedClaimKeepsNoneOfItsBytes) {
    FileHandle reader = open(GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.valid()) << GetLastError();
    const FileDescriptor refused = description();
    ASSERT_EQ(claimSharing(refused.get(), kReadKind | kWriteKind | kDeleteKind, 0), ERROR_SHARING_VIOLATION);
    reader.reset();
    EXPECT_TRUE(open(GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll).valid()) << GetLastError();
}

}  // namespace
}  // namespace win32::posix
