// What only the POSIX layer's sharing rules and running programs have to show: holders in
// other processes, holders that die, other programs' traditional locks, opens that race, and
// the kernel's word on a file that a process executes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tests/support/posix/ForkedHolder.h"
#include "tests/win32/ChildExit.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/lowio.h"
#include "win32/process.h"
#include "win32/runtime.h"
#include "win32/scoped_handle.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class SharingAcrossProcesses : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        write_file(std_path(u"file"), "bytes");
    }

    HANDLE open(DWORD access, DWORD share) const {
        return CreateFileW(windows_path(u"file").c_str(), access, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    // A child holding the file for reading, sharing only reading; reports 'h' once it does.
    ForkedHolder reader() const {
        return ForkedHolder([this] { return open(GENERIC_READ, FILE_SHARE_READ) != INVALID_HANDLE_VALUE ? 'h' : 'f'; });
    }
    // The Windows error of an open for writing that shares everything, 0 when it opened.
    DWORD writerError() const {
        const FileHandle writer(open(GENERIC_WRITE, kShareAll));
        return writer.valid() ? ERROR_SUCCESS : GetLastError();
    }
};

TEST_F(SharingAcrossProcesses, AHolderInAnotherProcessKeepsOthersOutUntilItLetsGo) {
    ForkedHolder holder = reader();
    ASSERT_EQ(holder.report(), 'h');
    EXPECT_EQ(writerError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileExW(windows_path(u"file").c_str(), windows_path(u"moved").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    const FileHandle secondReader(open(GENERIC_READ, FILE_SHARE_READ));
    EXPECT_TRUE(secondReader.valid()) << GetLastError();
    holder.release();
    EXPECT_EQ(writerError(), ERROR_SHARING_VIOLATION) << "this process's own reader still holds the file";
}

TEST_F(SharingAcrossProcesses, AHolderThatDiesLetsGo) {
    ForkedHolder holder = reader();
    ASSERT_EQ(holder.report(), 'h');
    EXPECT_EQ(writerError(), ERROR_SHARING_VIOLATION);
    holder.kill();
    EXPECT_EQ(writerError(), ERROR_SUCCESS);
    EXPECT_TRUE(DeleteFileW(windows_path(u"file").c_str())) << GetLastError();
}

// Another program's fcntl lock of the whole file covers every marker byte: to the layer it
// is a holder that has and denies every kind of access.
TEST_F(SharingAcrossProcesses, AnotherProgramsLockOfTheWholeFileCountsAsAHolderSharingNothing) {
    const std::string file = std_path(u"file").string();
    for (const short type : {F_RDLCK, F_WRLCK}) {
        ForkedHolder holder([&] {
            const int fd = ::open(file.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = type;
            lock.l_whence = SEEK_SET;
            return fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'l' : 'f';
        });
        ASSERT_EQ(holder.report(), 'l');
        const FileHandle reader(open(GENERIC_READ, kShareAll));
        EXPECT_FALSE(reader.valid()) << type;
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << type;
        holder.release();
        EXPECT_EQ(writerError(), ERROR_SUCCESS) << type;
    }
}

// Opens that exclude each other, made at one instant by several processes: exactly one
// stands each time, never none and never two. Each racer waits for the start, tries, reports
// and keeps what it opened until the round ends.
TEST_F(SharingAcrossProcesses, OfOpensThatRaceExactlyOneStands) {
    constexpr int kProcesses = 8;
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        int start[2];
        int results[2];
        int end[2];
        ASSERT_EQ(::pipe(start) | ::pipe(results) | ::pipe(end), 0);
        std::vector<pid_t> racers;
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(start[1]);
                ::close(end[1]);
                char byte;
                if (::read(start[0], &byte, 1) != 0) ::_exit(1);
                byte = open(GENERIC_READ | GENERIC_WRITE, 0) != INVALID_HANDLE_VALUE ? 'w' : 'l';
                if (::write(results[1], &byte, 1) != 1 || ::read(end[0], &byte, 1) != 0) ::_exit(1);
                ::_exit(0);
            }
            racers.push_back(pid);
        }
        ::close(start[1]);  // every racer's wait for the start ends at once
        int winners = 0;
        for (int i = 0; i < kProcesses; ++i) {
            char byte = 0;
            ASSERT_EQ(::read(results[0], &byte, 1), 1);
            winners += byte == 'w' ? 1 : 0;
        }
        ::close(end[1]);
        for (const pid_t pid : racers) ::waitpid(pid, nullptr, 0);
        for (const int fd : {start[0], results[0], results[1], end[0]}) ::close(fd);
        ASSERT_EQ(winners, 1) << "round " << round;
    }
}

// The program of a running process: renamed, but neither deleted, replaced nor written to.
TEST_F(SharingAcrossProcesses, ARunningProgramCanBeRenamedButNeitherDeletedNorReplaced) {
    std::filesystem::copy_file("/bin/sleep", std_path(u"program"));
    std::u16string commandLine = u"\"" + windows_path(u"program") + u"\" 600";
    STARTUPINFOW startup{};
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &started))
        << GetLastError();
    const KernelObjectHandle process(started.hProcess);
    const KernelObjectHandle thread(started.hThread);

    EXPECT_FALSE(DeleteFileW(windows_path(u"program").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(
        MoveFileExW(windows_path(u"file").c_str(), windows_path(u"program").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(CreateFileW(windows_path(u"program").c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // The runtime's writers are refused as the Windows runtime refuses them: EACCES.
    errno = 0;
    EXPECT_EQ(_wfopen(windows_path(u"program").c_str(), u"ab"), nullptr);
    EXPECT_EQ(errno, 13);
    errno = 0;
    EXPECT_EQ(_wopen(windows_path(u"program").c_str(), _O_WRONLY | _O_BINARY, 0), -1);
    EXPECT_EQ(errno, 13);
    ASSERT_TRUE(MoveFileExW(windows_path(u"program").c_str(), windows_path(u"renamed").c_str(), 0)) << GetLastError();
    EXPECT_FALSE(DeleteFileW(windows_path(u"renamed").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    ::kill(static_cast<pid_t>(started.dwProcessId), SIGKILL);
    testing::waitForExit(started);
    EXPECT_TRUE(DeleteFileW(windows_path(u"renamed").c_str())) << GetLastError();
}

}  // namespace
}  // namespace win32
