// What only the POSIX named objects have: their folder, its checks, holders in other
// processes, ours or other programs' traditional record locks, and waits that end when the
// other holders have gone. Holders are forked children that report and wait over pipes.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/support/posix/ForkedHolder.h"
#include "tests/support/posix/InterruptingAlarm.h"
#include "tests/support/posix/LockWaiters.h"
#include "tests/support/posix/RuntimeFolder.h"
#include "tests/support/posix/ScopedEnvironmentVariable.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/scoped_handle.h"
#include "win32/sync.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

constexpr const char* kName = "VeltraneLauncher";

struct Created {
    HANDLE handle;
    DWORD lastError;
};

Created create(const char* name) {
    SetLastError(1234);
    HANDLE handle = CreateMutexA(nullptr, FALSE, name);
    return {handle, GetLastError()};
}

// The name is free when creating it makes a new object.
bool isFree(const char* name) {
    const Created created = create(name);
    if (created.handle != nullptr) CloseHandle(created.handle);
    return created.handle != nullptr && created.lastError == ERROR_SUCCESS;
}

// A child holding the mutex through our own CreateMutexA; reports 'n' for a new object.
char holdMutex() {
    const Created created = create(kName);
    return created.handle == nullptr ? 'f' : created.lastError == ERROR_SUCCESS ? 'n' : 'e';
}

class MutexPosixTest : public RuntimeFolder {
protected:
    // The object file, made by creating the object once; nobody holds it afterwards.
    std::string preparedObjectFile() const {
        EXPECT_TRUE(isFree(kName));
        return objectFile(kName).string();
    }
};

TEST_F(MutexPosixTest, ObjectIsAFileInAPrivateFolderOfTheRuntimeFolder) {
    const Created created = create(kName);
    ASSERT_NE(created.handle, nullptr);
    struct stat status {};
    ASSERT_EQ(::lstat(objectFolder().c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_regular_file(objectFile(kName)));
    EXPECT_TRUE(CloseHandle(created.handle));
}

TEST_F(MutexPosixTest, WithoutAUsableRuntimeFolderObjectsAreInTmp) {
    const std::string name = "win32-tests-" + std::to_string(::getpid());
    const std::filesystem::path expected =
        std::filesystem::path("/tmp/veltrane-objects-" + std::to_string(::geteuid())) / name;
    write_file(std_path(u"file"), "");
    const std::string file = std_path(u"file").string();
    for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative", "/no/such/folder", file.c_str()}) {
        const veltrane::testing::ScopedEnvironmentVariable variable("XDG_RUNTIME_DIR", runtime);
        const Created created = create(name.c_str());
        ASSERT_NE(created.handle, nullptr) << (runtime ? runtime : "(unset)");
        EXPECT_TRUE(std::filesystem::is_regular_file(expected)) << (runtime ? runtime : "(unset)");
        EXPECT_TRUE(CloseHandle(created.handle));
        std::filesystem::remove(expected);
    }
}

TEST_F(MutexPosixTest, FolderOthersCouldUseIsRefused) {
    const std::filesystem::path privateFolder = std_path(u"private");
    std::filesystem::create_directory(privateFolder);
    std::filesystem::permissions(privateFolder, std::filesystem::perms::owner_all);
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"readable by others", [&] { ::mkdir(objectFolder().c_str(), 0755); ::chmod(objectFolder().c_str(), 0755); }},
        {"writable by the group", [&] { ::mkdir(objectFolder().c_str(), 0700); ::chmod(objectFolder().c_str(), 0770); }},
        {"a link to a private folder", [&] { std::filesystem::create_directory_symlink(privateFolder, objectFolder()); }},
        {"a dangling link", [&] { std::filesystem::create_directory_symlink(std_path(u"none"), objectFolder()); }},
        {"a file", [&] { std::ofstream(objectFolder()).put('x'); }},
    };
    for (const Case& c : cases) {
        c.make();
        const Created created = create(kName);
        EXPECT_EQ(created.handle, nullptr) << c.what;
        EXPECT_EQ(created.lastError, ERROR_ACCESS_DENIED) << c.what;
        std::filesystem::remove(objectFolder());
    }
}

TEST_F(MutexPosixTest, FolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
    ASSERT_EQ(::mkdir(objectFolder().c_str(), 0700), 0);
    ASSERT_EQ(::chown(objectFolder().c_str(), 65534, 65534), 0);
    const Created created = create(kName);
    EXPECT_EQ(created.handle, nullptr);
    EXPECT_EQ(created.lastError, ERROR_ACCESS_DENIED);
}

TEST_F(MutexPosixTest, NameWithSlashIsInvalid) {
    for (const char* name : {"a/b", "/", "../x"}) {
        const Created created = create(name);
        EXPECT_EQ(created.handle, nullptr) << name;
        EXPECT_EQ(created.lastError, ERROR_INVALID_NAME) << name;
    }
}

TEST_F(MutexPosixTest, HolderInAnotherProcess) {
    ForkedHolder holder(holdMutex);
    ASSERT_EQ(holder.report(), 'n');
    const Created created = create(kName);
    ASSERT_NE(created.handle, nullptr);
    EXPECT_EQ(created.lastError, ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(created.handle));
    EXPECT_FALSE(isFree(kName));

    holder.release();
    EXPECT_TRUE(isFree(kName));
}

TEST_F(MutexPosixTest, HolderThatDiesFreesTheName) {
    ForkedHolder holder(holdMutex);
    ASSERT_EQ(holder.report(), 'n');
    EXPECT_FALSE(isFree(kName));
    holder.kill();
    EXPECT_TRUE(isFree(kName));
}

TEST_F(MutexPosixTest, HolderSeesOurObject) {
    const Created ours = create(kName);
    ASSERT_NE(ours.handle, nullptr);
    ForkedHolder holder(holdMutex);
    EXPECT_EQ(holder.report(), 'e');
    holder.release();
    EXPECT_TRUE(CloseHandle(ours.handle));
}

// Another program's fcntl read lock on the object file.
TEST_F(MutexPosixTest, TraditionalReadLockCountsAsHolder) {
    const std::string file = preparedObjectFile();
    ForkedHolder holder([&] {
        const int fd = ::open(file.c_str(), O_RDONLY);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_len = 1;
        return fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'l' : 'f';
    });
    ASSERT_EQ(holder.report(), 'l');
    const Created created = create(kName);
    ASSERT_NE(created.handle, nullptr);
    EXPECT_EQ(created.lastError, ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(created.handle));

    holder.release();
    EXPECT_TRUE(isFree(kName));
}

// Another program's lockf write lock: creating waits until it is gone, then finds the
// object existing (the lock held it).
TEST_F(MutexPosixTest, TraditionalWriteLockIsWaitedOut) {
    const std::string file = preparedObjectFile();
    ForkedHolder holder([&] {
        const int fd = ::open(file.c_str(), O_RDWR);
        return fd >= 0 && ::lockf(fd, F_TLOCK, 0) == 0 ? 'l' : 'f';
    });
    ASSERT_EQ(holder.report(), 'l');

    Created created{nullptr, 0};
    std::thread creator([&] { created = create(kName); });
    EXPECT_TRUE(awaitLockWaiter(file));
    holder.release();
    creator.join();

    ASSERT_NE(created.handle, nullptr);
    EXPECT_EQ(created.lastError, ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(created.handle));
}

// Our handle of the object a holder has made.
KernelObjectHandle openHeld() {
    const Created created = create(kName);
    EXPECT_EQ(created.lastError, ERROR_ALREADY_EXISTS);
    return KernelObjectHandle(created.handle);
}

// The holder goes only once the wait is waiting in the kernel, so only its going can end the
// wait (a timed one would otherwise last ten minutes).
TEST_F(MutexPosixTest, WaitEndsWhenTheOtherHolderGoes) {
    struct Case {
        const char* what;
        DWORD milliseconds;
        bool dies;
    };
    const Case cases[] = {
        {"released, no end", INFINITE, false},
        {"released, ten minutes", 600000, false},
        {"killed, no end", INFINITE, true},
        {"killed, ten minutes", 600000, true},
    };
    for (const Case& c : cases) {
        ForkedHolder holder(holdMutex);
        ASSERT_EQ(holder.report(), 'n') << c.what;
        KernelObjectHandle ours = openHeld();
        std::thread letGo([&] {
            EXPECT_TRUE(awaitLockWaiter(objectFile(kName).string())) << c.what;
            if (c.dies) {
                holder.kill();
            } else {
                holder.release();
            }
        });
        EXPECT_EQ(WaitForSingleObject(ours.get(), c.milliseconds), WAIT_OBJECT_0) << c.what;
        letGo.join();
        EXPECT_FALSE(isFree(kName)) << "the waiter holds the object: " << c.what;
        ours.reset();
        EXPECT_TRUE(isFree(kName)) << c.what;
    }
}

// A holder that comes while the wait waits opens the object as before and keeps the wait
// waiting. (The first holder is killed: the second, forked after it, shares the pipe that
// would release it.)
TEST_F(MutexPosixTest, WaitLastsUntilEveryOtherHolderHasGone) {
    ForkedHolder first(holdMutex);
    ASSERT_EQ(first.report(), 'n');
    const KernelObjectHandle ours = openHeld();
    std::optional<ForkedHolder> second;
    std::atomic<bool> secondLetGo{false};
    std::thread others([&] {
        EXPECT_TRUE(awaitLockWaiter(objectFile(kName).string()));
        second.emplace(holdMutex);
        EXPECT_EQ(second->report(), 'e');
        first.kill();
        // Waiting again, now for the second holder alone.
        EXPECT_TRUE(awaitLockWaiter(objectFile(kName).string()));
        secondLetGo = true;
        second->release();
    });
    EXPECT_EQ(WaitForSingleObject(ours.get(), INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(secondLetGo);
    others.join();
}

// Waiters do not hold the object up for one another: when the holder goes, one of them owns
// the object, and the other waits for that one in turn.
TEST_F(MutexPosixTest, OfTwoWaitersOneOwnsTheObjectAndTheOtherWaitsForIt) {
    ForkedHolder holder(holdMutex);
    ASSERT_EQ(holder.report(), 'n');
    KernelObjectHandle handles[2] = {openHeld(), openHeld()};
    std::promise<int> firstDone;
    std::atomic<bool> claimed{false};
    DWORD results[2] = {WAIT_FAILED, WAIT_FAILED};
    auto waiter = [&](int i) {
        results[i] = WaitForSingleObject(handles[i].get(), INFINITE);
        if (!claimed.exchange(true)) firstDone.set_value(i);
    };
    std::thread waiters[2] = {std::thread(waiter, 0), std::thread(waiter, 1)};
    EXPECT_TRUE(awaitLockWaiter(objectFile(kName).string(), 2));
    holder.release();
    const int first = firstDone.get_future().get();
    EXPECT_EQ(results[first], WAIT_OBJECT_0);
    EXPECT_TRUE(awaitLockWaiter(objectFile(kName).string())) << "the other one still waits";
    handles[first].reset();
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(results[1 - first], WAIT_OBJECT_0);
}

TEST_F(MutexPosixTest, WaitForAHolderThatStaysEndsWithItsTime) {
    ForkedHolder holder(holdMutex);
    ASSERT_EQ(holder.report(), 'n');
    KernelObjectHandle ours = openHeld();
    EXPECT_EQ(WaitForSingleObject(ours.get(), 0), WAIT_TIMEOUT);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(ours.get(), 300), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    ours.reset();
    EXPECT_FALSE(isFree(kName)) << "the holder keeps the object";
}

TEST_F(MutexPosixTest, ASignalDoesNotCutATimedWaitShort) {
    ForkedHolder holder(holdMutex);
    ASSERT_EQ(holder.report(), 'n');
    const KernelObjectHandle ours = openHeld();
    const InterruptingAlarm alarm(20000);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(ours.get(), 200), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(alarm.alarms(), 1);
}

void otherHandler(int) {}

// The timer's signal is the thread's own again after the wait: its handler and its place in
// the mask, blocked here.
TEST_F(MutexPosixTest, ATimedWaitLeavesTheThreadsSignalsAsItFoundThem) {
    ForkedHolder holder(holdMutex);
    ASSERT_EQ(holder.report(), 'n');
    const KernelObjectHandle ours = openHeld();
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = otherHandler;
    ASSERT_EQ(::sigaction(SIGRTMIN, &action, &previous), 0);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGRTMIN);
    sigset_t previousMask;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask), 0);

    EXPECT_EQ(WaitForSingleObject(ours.get(), 50), WAIT_TIMEOUT);

    struct sigaction after {};
    ::sigaction(SIGRTMIN, nullptr, &after);
    sigset_t maskAfter;
    ::pthread_sigmask(SIG_SETMASK, &previousMask, &maskAfter);
    ::sigaction(SIGRTMIN, &previous, nullptr);
    EXPECT_EQ(after.sa_handler, otherHandler);
    EXPECT_EQ(sigismember(&maskAfter, SIGRTMIN), 1);
}

}  // namespace
}  // namespace win32
