// Windows' sharing rules between open handles of one file: each open's access against the
// others' share modes and its share mode against their access, and the calls that open files
// themselves (moves, deletes, copies, the runtime's streams) under the same rules. Windows
// (under Wine) and our POSIX layer must agree.
#include <cerrno>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/runtime.h"
#include "win32/scoped_handle.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Each test holds the file open with one access and share mode, then tries a second open, move,
// delete, copy or stream against it. Results are turned into short texts, so that a mismatch names
// what happened: allowed, a sharing violation or some other error number. The fixture writes the
// file anew for each test. Handles close when their scope ends, so the blocks and the order of
// declarations decide which handles are open together.
constexpr DWORD kRead = GENERIC_READ;
constexpr DWORD kWrite = GENERIC_WRITE;
constexpr DWORD kShareRead = FILE_SHARE_READ;
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class Sharing : public TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        write_file(std_path(u"file"), "old bytes");
    }

    FileHandle open(std::u16string_view name, DWORD access, DWORD share, DWORD flags = FILE_ATTRIBUTE_NORMAL) const {
        // Cleared so that an error read after a failed open comes from that open.
        SetLastError(0);
        return FileHandle(CreateFileW(windows_path(name).c_str(), access, share, nullptr, OPEN_EXISTING, flags,
                                      nullptr));
    }
    FileHandle hold(DWORD access, DWORD share) const {
        FileHandle held = open(u"file", access, share);
        // An ASSERT cannot be used in a function that returns a value, so a failed hold is
        // reported here and the test goes on.
        EXPECT_TRUE(held.valid()) << GetLastError();
        return held;
    }
};

constexpr const char* kAllowed = "allowed";
constexpr const char* kRefused = "sharing violation";

// What became of a call: allowed, refused with ERROR_SHARING_VIOLATION, or another error.
std::string outcome(bool succeeded) {
    // The last error means something only after a failure. In outcome(open(...).valid()) the
    // temporary handle lives until the whole expression ends, so its closing cannot disturb the
    // error read here.
    if (succeeded) return kAllowed;
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION ? kRefused : "error " + std::to_string(error);
}
const char* expected(bool allowed) { return allowed ? kAllowed : kRefused; }

TEST_F(Sharing, AnOpenMustShareTheOthersAccessAndBeSharedItsOwn) {
    struct Case {
        const char* what;
        DWORD heldAccess;
        DWORD heldShare;
        DWORD access;
        DWORD share;
        bool allowed;
    };
    // Both directions must fit. In the second row the holder shares only reading, so a writer is
    // refused. In the third the holder does share writing, but the newcomer shares only writing
    // while the holder reads, so it is refused as well.
    const Case cases[] = {
        {"readers sharing reading", kRead, kShareRead, kRead, kShareRead, true},
        {"a writer where the holder shares only reading", kRead, kShareRead, kWrite, kShareReadWrite, false},
        {"a writer that does not share the holder's reading", kRead, kShareReadWrite, kWrite, FILE_SHARE_WRITE, false},
        {"a writer sharing what the reader shares", kRead, kShareReadWrite, kWrite, kShareReadWrite, true},
        {"a reader where the holder shares nothing", kRead | kWrite, 0, kRead, kShareAll, false},
        {"a reader of a file held for writing, sharing writing", kWrite, kShareRead, kRead, kShareReadWrite, true},
        {"a reader of a file held for writing, not sharing writing", kWrite, kShareRead, kRead, kShareRead, false},
        {"delete access where the holder does not share it", kRead, kShareReadWrite, DELETE, kShareAll, false},
        {"delete access where the holder shares it", kRead, kShareAll, DELETE, kShareAll, true},
        {"a reader that does not share the holder's delete access", DELETE, kShareAll, kRead, kShareReadWrite, false},
    };
    for (const Case& c : cases) {
        // Both handles close at the end of each pass, so every case starts with no other handle
        // open.
        const FileHandle held = hold(c.heldAccess, c.heldShare);
        const FileHandle second = open(u"file", c.access, c.share);
        EXPECT_EQ(outcome(second.valid()), expected(c.allowed)) << c.what;
    }
}

TEST_F(Sharing, HandlesWithoutDataAccessTakePartInNothing) {
    // Neither access reads, writes or deletes data, so a share mode of 0 on such a handle shuts
    // nobody out.
    for (const DWORD access : {DWORD{0}, FILE_READ_EA}) {
        const FileHandle query = open(u"file", access, 0, FILE_FLAG_BACKUP_SEMANTICS);
        ASSERT_TRUE(query.valid()) << GetLastError();
        // The temporary handle is closed by the end of this statement; still open, it would refuse
        // the same exclusive open just below.
        EXPECT_EQ(outcome(open(u"file", kRead | kWrite, 0).valid()), kAllowed);
        const FileHandle exclusive = open(u"file", kRead | kWrite, 0);
        ASSERT_TRUE(exclusive.valid());
        // The other order: the exclusive handle is already there when the handle without data
        // access opens.
        EXPECT_TRUE(open(u"file", access, 0, FILE_FLAG_BACKUP_SEMANTICS).valid()) << GetLastError();
    }
}

TEST_F(Sharing, ClosingTheHolderLetsTheNextOpenIn) {
    FileHandle held = hold(kRead, 0);
    EXPECT_EQ(outcome(open(u"file", kRead, kShareAll).valid()), kRefused);
    // Closes the handle while the variable is still in scope; only this changes between the two
    // opens.
    held.reset();
    EXPECT_EQ(outcome(open(u"file", kRead, kShareAll).valid()), kAllowed);
}

TEST_F(Sharing, MovesAndDeletesNeedDeleteAccessThatEveryHolderShares) {
    struct Case {
        const char* what;
        DWORD heldShare;
        bool allowed;
    };
    for (const Case& c : {Case{"shares reading and writing", kShareReadWrite, false}, Case{"shares all", kShareAll, true}}) {
        {
            // The block closes this handle before the next step, so the move and the delete each
            // meet one holder.
            const FileHandle held = hold(kRead, c.heldShare);
            EXPECT_EQ(outcome(MoveFileExW(windows_path(u"file").c_str(), windows_path(u"moved").c_str(), 0)),
                      expected(c.allowed))
                << "moving a file whose holder " << c.what;
        }
        if (c.allowed) {
            // The delete below needs the file under its first name again.
            ASSERT_TRUE(MoveFileExW(windows_path(u"moved").c_str(), windows_path(u"file").c_str(), 0));
        }
        {
            const FileHandle held = hold(kRead, c.heldShare);
            EXPECT_EQ(outcome(DeleteFileW(windows_path(u"file").c_str())), expected(c.allowed))
                << "deleting a file whose holder " << c.what;
        }
        // Comes after the block, because on Windows a deleted file can keep its name until its
        // last handle closes.
        if (c.allowed) write_file(std_path(u"file"), "old bytes");
    }
    EXPECT_EQ(read_file(std_path(u"file")), "old bytes");
}

TEST_F(Sharing, AFileThatAnyHandleHoldsIsNotReplaced) {
    write_file(std_path(u"target"), "target bytes");
    // Both holders share everything, so the refusal does not come from share modes, and the error
    // is access denied instead of a sharing violation.
    for (const DWORD heldAccess : {kRead, DWORD{DELETE}}) {
        const FileHandle held = open(u"target", heldAccess, kShareAll);
        ASSERT_TRUE(held.valid());
        SetLastError(0);
        EXPECT_FALSE(MoveFileExW(windows_path(u"file").c_str(), windows_path(u"target").c_str(), MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << std::hex << heldAccess;
    }
    EXPECT_EQ(read_file(std_path(u"target")), "target bytes");
    EXPECT_EQ(read_file(std_path(u"file")), "old bytes");
}

TEST_F(Sharing, CopiesReadSharingEverythingAndWriteSharingReadingAndWriting) {
    struct Case {
        const char* what;
        std::u16string_view held;
        DWORD heldAccess;
        DWORD heldShare;
        bool allowed;
    };
    // The first row passes only if the copy shares writing and delete on its source. The last
    // fails although the holder shares everything, because the copy does not share delete on its
    // target.
    const Case cases[] = {
        {"a source held for writing and delete", u"file", kWrite | DELETE, kShareRead, true},
        {"a source whose holder shares nothing", u"file", kRead, 0, false},
        {"a target held for reading, sharing writing", u"copy", kRead, kShareReadWrite, true},
        {"a target held for writing, sharing writing", u"copy", kWrite, kShareAll, true},
        {"a target whose holder does not share writing", u"copy", kRead, kShareRead | FILE_SHARE_DELETE, false},
        {"a target held for delete", u"copy", DELETE, kShareAll, false},
    };
    for (const Case& c : cases) {
        // Written before the handle is opened: the open needs an existing file, and the fresh
        // bytes let the check below tell a copy from a refusal.
        write_file(std_path(u"copy"), "copy bytes");
        {
            const FileHandle held = open(c.held, c.heldAccess, c.heldShare);
            ASSERT_TRUE(held.valid()) << c.what;
            EXPECT_EQ(outcome(CopyFileW(windows_path(u"file").c_str(), windows_path(u"copy").c_str(), FALSE)),
                      expected(c.allowed))
                << c.what;
        }
        // Read once the holder is closed, whose share mode could otherwise refuse this read on
        // Windows. After a refusal the old bytes show that the target was not truncated.
        EXPECT_EQ(read_file(std_path(u"copy")), c.allowed ? "old bytes" : "copy bytes") << c.what;
    }
}

TEST_F(Sharing, RuntimeStreamsShareReadingAndWritingButNotDelete) {
    std::FILE* stream = _wfopen(windows_path(u"file").c_str(), u"rb");
    ASSERT_NE(stream, nullptr) << errno;
    EXPECT_EQ(outcome(open(u"file", kWrite, kShareAll).valid()), kAllowed) << "a writer beside a reading stream";
    EXPECT_EQ(outcome(open(u"file", kRead, FILE_SHARE_WRITE).valid()), kRefused) << "a reader that does not share reading";
    // Deleting needs delete access, which the stream does not share.
    EXPECT_EQ(outcome(DeleteFileW(windows_path(u"file").c_str())), kRefused) << "deleting a file a stream reads";
    EXPECT_EQ(win32::fclose(stream), 0);

    // A stream that may not open leaves the file as it was: nothing is truncated.
    const FileHandle reader = hold(kRead, kShareRead);
    errno = 0;
    // "wb" needs write access, and the reader shares only reading.
    EXPECT_EQ(_wfopen(windows_path(u"file").c_str(), u"wb"), nullptr);
    // 13 is EACCES, the runtime's errno for a sharing violation.
    EXPECT_EQ(errno, 13);
    EXPECT_EQ(read_file(std_path(u"file")), "old bytes");
}

}  // namespace
}  // namespace win32
