// Moves between the temp folder and /dev/shm, where those are different file systems, and the
// order in which a move syncs, renames and deletes.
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

// One file-system call that went through: fsync (path is the file's name at that moment),
// rename (path to newPath) or unlink.
struct Call {
    std::string name;
    std::string path;
    std::string newPath;
};

// While a CallTrace exists, this program's successful fsync, rename and unlink calls are
// written down in order, so that a test can see what reached the disk before a name came or
// went; a power cut cannot be staged here.
std::vector<Call>* callTrace = nullptr;

class CallTrace {
public:
    CallTrace() { callTrace = &calls_; }
    ~CallTrace() { callTrace = nullptr; }
    CallTrace(const CallTrace&) = delete;
    CallTrace& operator=(const CallTrace&) = delete;

    // Where the first call of name on path comes, or the end.
    std::size_t position(const std::string& name, const std::string& path) const {
        return first([&](const Call& call) { return call.name == name && call.path == path; });
    }
    // Where the first rename onto newPath comes, or the end.
    std::size_t renameOnto(const std::string& newPath) const {
        return first([&](const Call& call) { return call.name == "rename" && call.newPath == newPath; });
    }
    const std::vector<Call>& calls() const { return calls_; }
    // Every call, one a line, for a failure message.
    std::string text() const {
        std::string lines;
        for (const Call& call : calls_) lines += call.name + " " + call.path + " " + call.newPath + "\n";
        return lines;
    }

private:
    template <typename Matches>
    std::size_t first(Matches matches) const {
        return static_cast<std::size_t>(std::find_if(calls_.begin(), calls_.end(), matches) - calls_.begin());
    }

    std::vector<Call> calls_;
};

std::string pathOfDescriptor(int fd) {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

// Paths are written down with their folders' links resolved, as a test names them.
int record(int result, const char* name, const char* path, const char* newPath = nullptr) {
    if (result == 0 && callTrace != nullptr) {
        std::error_code ec;
        callTrace->push_back({name, std::filesystem::weakly_canonical(path, ec).string(),
                              newPath == nullptr ? std::string() : std::filesystem::weakly_canonical(newPath, ec).string()});
    }
    return result;
}

}  // namespace

extern "C" int fsync(int fd) {
    const std::string path = callTrace != nullptr ? pathOfDescriptor(fd) : std::string();
    return record(static_cast<int>(::syscall(SYS_fsync, fd)), "fsync", path.c_str());
}

extern "C" int unlink(const char* path) {
    return record(static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, 0)), "unlink", path);
}

extern "C" int renameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned flags) {
    return record(static_cast<int>(::syscall(SYS_renameat2, oldFolder, oldPath, newFolder, newPath, flags)),
                  "rename", oldPath, newPath);
}

extern "C" int rename(const char* oldPath, const char* newPath) {
    return renameat2(AT_FDCWD, oldPath, AT_FDCWD, newPath, 0);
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

// The copy is on disk before it takes the target's name, and the source goes only once
// that name is on disk too; otherwise a power cut could leave a part of the file at the
// target, or take both names. Writing through, the moved file is synced under its new name.
TEST_F(MoveAcrossFileSystems, TheCopyIsOnDiskBeforeItTakesTheNameAndTheSourceGoes) {
    for (const DWORD flags : {MOVEFILE_COPY_ALLOWED, MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH}) {
        SCOPED_TRACE(flags);
        write_file(std_path(u"file"), "bytes");
        const std::string source = std::filesystem::canonical(std_path(u"file")).string();
        const std::string target = std::filesystem::canonical(other_).string() + "/moved";
        CallTrace trace;
        ASSERT_TRUE(MoveFileExW(windows_path(u"file").c_str(), onOther(u"moved").c_str(),
                                flags | MOVEFILE_REPLACE_EXISTING));
        const std::size_t inPlace = trace.renameOnto(target);
        ASSERT_LT(inPlace, trace.calls().size()) << trace.text();
        const std::string& copy = trace.calls()[inPlace].path;
        EXPECT_NE(copy, source) << trace.text();
        EXPECT_LT(trace.position("fsync", copy), inPlace) << trace.text();
        const std::size_t folderSynced = trace.position("fsync", std::filesystem::canonical(other_).string());
        EXPECT_GT(folderSynced, inPlace) << trace.text();
        const std::size_t unlinked = trace.position("unlink", source);
        ASSERT_LT(unlinked, trace.calls().size()) << trace.text();
        EXPECT_LT(folderSynced, unlinked) << trace.text();
        if ((flags & MOVEFILE_WRITE_THROUGH) != 0) {
            const std::size_t targetSynced = trace.position("fsync", target);
            EXPECT_GT(targetSynced, inPlace) << trace.text();
            EXPECT_LT(targetSynced, trace.calls().size()) << trace.text();
        }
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

class WriteThroughMove : public TempFolder {};

// Writing through, the moved file is synced under its new name and then both folders, so
// that the move and the file's bytes are on disk when the call returns.
TEST_F(WriteThroughMove, SyncsTheMovedFileAndBothFoldersAfterTheRename) {
    make_folder(std_path(u"from"));
    make_folder(std_path(u"to"));
    write_file(std_path(u"from/file"), "bytes");
    const std::filesystem::path folder = std::filesystem::canonical(std_path());
    const std::string target = (folder / "to" / "moved").string();
    CallTrace trace;
    ASSERT_TRUE(MoveFileExW(windows_path(u"from/file").c_str(), windows_path(u"to/moved").c_str(),
                            MOVEFILE_WRITE_THROUGH));
    const std::size_t renamed = trace.renameOnto(target);
    ASSERT_LT(renamed, trace.calls().size()) << trace.text();
    for (const std::string& synced : {target, (folder / "to").string(), (folder / "from").string()}) {
        const std::size_t position = trace.position("fsync", synced);
        EXPECT_LT(position, trace.calls().size()) << synced << "\n" << trace.text();
        EXPECT_GT(position, renamed) << synced << "\n" << trace.text();
    }
}

}  // namespace
}  // namespace win32
