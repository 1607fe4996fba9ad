// Moves between the temp folder and /dev/shm, where those are different file systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace {

// While a SyncTrace exists, this program's fsync and unlink calls are written down in order,
// so that a test can see what reached the disk before a name went away; a power cut cannot
// be staged here.
std::vector<std::string>* syncTrace = nullptr;

class SyncTrace {
public:
    SyncTrace() { syncTrace = &events_; }
    ~SyncTrace() { syncTrace = nullptr; }
    SyncTrace(const SyncTrace&) = delete;
    SyncTrace& operator=(const SyncTrace&) = delete;

    // Where the first event equal to event comes, or the end.
    std::size_t position(const std::string& event) const {
        return static_cast<std::size_t>(std::find(events_.begin(), events_.end(), event) - events_.begin());
    }
    const std::vector<std::string>& events() const { return events_; }

private:
    std::vector<std::string> events_;
};

std::string pathOfDescriptor(int fd) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

}  // namespace

extern "C" int fsync(int fd) {
    if (syncTrace != nullptr) syncTrace->push_back("fsync " + pathOfDescriptor(fd));
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int unlink(const char* path) {
    if (syncTrace != nullptr) syncTrace->push_back(std::string("unlink ") + path);
    return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

namespace win32 {
namespace {

using namespace veltrane::testing;

class MoveAcrossFileSystems : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        struct stat here {}, there {};
        if (::stat("/dev/shm", &there) != 0 || ::stat(std_path().c_str(), &here) != 0 || here.st_dev == there.st_dev)
            GTEST_SKIP() << "/dev/shm is on the temp folder's file system";
        other_ = std::filesystem::path("/dev/shm") / std_path().filename();
        ASSERT_TRUE(std::filesystem::create_directory(other_));
    }
    void TearDown() override {
        if (!other_.empty()) std::filesystem::remove_all(other_);
        TempFolder::TearDown();
    }

    std::u16string onOther(std::u16string_view name) const { return windows_text(other_ / name); }
    bool leftTemporaryFiles() const {
        for (const auto& entry : std::filesystem::directory_iterator(other_)) {
            if (entry.path().filename().string().rfind(".moving-", 0) == 0) return true;
        }
        return false;
    }

    std::filesystem::path other_;
};

TEST_F(MoveAcrossFileSystems, FailsUnlessCopyingIsAllowed) {
    write_file(std_path(u"file"), "bytes");
    EXPECT_FALSE(MoveFileExW(windows_path(u"file").c_str(), onOther(u"file").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(read_file(std_path(u"file")), "bytes");
    EXPECT_FALSE(std::filesystem::exists(other_ / "file"));
}

TEST_F(MoveAcrossFileSystems, CopiesBytesPermissionsAndTimeThenDeletesTheSource) {
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);
    write_file(std_path(u"\u00e4\u20ac\U0001D11E"), bytes);
    const std::filesystem::path source = std_path(u"\u00e4\u20ac\U0001D11E");
    std::filesystem::permissions(source, std::filesystem::perms(0640));
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456700}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

    ASSERT_TRUE(MoveFileExW(windows_path(u"\u00e4\u20ac\U0001D11E").c_str(), onOther(u"moved").c_str(),
                            MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH));
    EXPECT_FALSE(std::filesystem::exists(source));
    struct stat moved {};
    ASSERT_EQ(::stat((other_ / "moved").c_str(), &moved), 0);
    EXPECT_EQ(moved.st_mode & 07777, 0640u);
    EXPECT_EQ(moved.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(moved.st_mtim.tv_nsec, 123456700);
    EXPECT_EQ(moved.st_size, static_cast<off_t>(bytes.size()));
    EXPECT_EQ(std::filesystem::file_size(other_ / "moved"), bytes.size());
    EXPECT_FALSE(leftTemporaryFiles());
}

// The source may go only once the copy and its name in the target's folder are on disk;
// otherwise a power cut could take both names.
TEST_F(MoveAcrossFileSystems, TheTargetIsOnDiskBeforeTheSourceGoes) {
    for (const DWORD flags : {MOVEFILE_COPY_ALLOWED, MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH}) {
        write_file(std_path(u"file"), "bytes");
        const std::string source = std::filesystem::canonical(std_path(u"file")).string();
        SyncTrace trace;
        ASSERT_TRUE(MoveFileExW(windows_path(u"file").c_str(), onOther(u"moved").c_str(),
                                flags | MOVEFILE_REPLACE_EXISTING));
        std::string events;
        for (const std::string& event : trace.events()) events += event + "\n";
        const std::size_t unlinked = trace.position("unlink " + source);
        ASSERT_LT(unlinked, trace.events().size()) << events;
        EXPECT_LT(trace.position("fsync " + other_.string()), unlinked) << events;
        EXPECT_EQ(read_file(other_ / "moved"), "bytes");
    }
}

TEST_F(MoveAcrossFileSystems, ReplacesOnlyWhenAsked) {
    write_file(std_path(u"file"), "new");
    const std::filesystem::path target = other_ / "target";
    {
        std::ofstream(target) << "old";
    }
    EXPECT_FALSE(MoveFileExW(windows_path(u"file").c_str(), onOther(u"target").c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(read_file(std_path(u"file")), "new");
    EXPECT_FALSE(leftTemporaryFiles());

    ASSERT_TRUE(MoveFileExW(windows_path(u"file").c_str(), onOther(u"target").c_str(),
                            MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    EXPECT_FALSE(entry_exists(std_path(u"file")));
}

TEST_F(MoveAcrossFileSystems, AFolderStaysOnItsFileSystem) {
    make_folder(std_path(u"folder"));
    EXPECT_FALSE(MoveFileExW(windows_path(u"folder").c_str(), onOther(u"folder").c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
    EXPECT_TRUE(entry_exists(std_path(u"folder")));
}

TEST_F(MoveAcrossFileSystems, AMissingTargetFolderIsAMissingPath) {
    write_file(std_path(u"file"), "bytes");
    EXPECT_FALSE(MoveFileExW(windows_path(u"file").c_str(), onOther(u"missing/file").c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(read_file(std_path(u"file")), "bytes");
}

}  // namespace
}  // namespace win32
