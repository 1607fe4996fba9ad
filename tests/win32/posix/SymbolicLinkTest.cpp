// Symbolic links as our POSIX layer shows them: reparse points with the NTFS symbolic-link
// reparse data. Wine cannot make links, nor read them as reparse data.
#include <unistd.h>

#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace win32 {
namespace {

using namespace veltrane::testing;

// Pins down how symbolic links look and behave through the Windows file calls. Links are made with
// ::symlink and then examined by path, or through a handle whose reparse data is read as raw bytes
// and decoded at fixed offsets. The distinction running through the tests is between a link and
// its target: FILE_FLAG_OPEN_REPARSE_POINT opens the link, leaving it out follows the link, and
// attributes, deletes and moves concern the link alone.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class SymbolicLink : public TempFolder {
protected:
    // The target text is stored as given and need not exist; a relative one resolves against the
    // folder that holds the link.
    void link(const std::string& target, std::u16string_view name) const {
        ASSERT_EQ(::symlink(target.c_str(), std_path(name).c_str()), 0) << target;
    }
    // Asks for no access to file data, and the caller must close the handle. With
    // FILE_FLAG_BACKUP_SEMANTICS the same call can open folders too.
    HANDLE openLink(std::u16string_view name, DWORD flags) const {
        return CreateFileW(windows_path(name).c_str(), FILE_READ_EA, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    }
    // The reparse data of the link itself, or empty with the last error set.
    std::vector<unsigned char> reparseData(std::u16string_view name, DWORD size = MAXIMUM_REPARSE_DATA_BUFFER_SIZE) const {
        const HANDLE handle = openLink(name, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
        std::vector<unsigned char> data(size);
        DWORD returned = 0;
        const BOOL ok = DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(), size, &returned, nullptr);
        // CloseHandle may change the last error, so the one from DeviceIoControl is saved here and
        // put back for the caller to print.
        const DWORD error = GetLastError();
        CloseHandle(handle);
        SetLastError(error);
        // Cut to the bytes actually returned, so that the tests can check the size of the data as
        // well as its content.
        data.resize(ok ? returned : 0);
        return data;
    }
};

// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble.
// Nothing checks the range: the caller must know that the field lies within the data.
WORD wordAt(const std::vector<unsigned char>& data, std::size_t at) {
    WORD value;
    std::memcpy(&value, data.data() + at, sizeof value);
    return value;
}
DWORD dwordAt(const std::vector<unsigned char>& data, std::size_t at) {
    DWORD value;
    std::memcpy(&value, data.data() + at, sizeof value);
    return value;
}
// The field at offsetField holds the name's offset, counted from the end of the 20 fixed bytes,
// and the next word holds its length. Both are in bytes, so a length of 6 gives a name of 3 units.
std::u16string nameAt(const std::vector<unsigned char>& data, std::size_t offsetField) {
    const std::size_t offset = 20 + wordAt(data, offsetField);
    std::u16string name(wordAt(data, offsetField + 2) / 2, u'\0');
    std::memcpy(name.data(), data.data() + offset, name.size() * 2);
    return name;
}

TEST_F(SymbolicLink, ReparseDataInTheSymbolicLinkLayout) {
    struct Case {
        std::string target;
        std::u16string substituteName;
        std::u16string printName;
        DWORD flags;
    };
    const Case cases[] = {
        {"/x/y", u"\\??\\Z:\\x\\y", u"Z:\\x\\y", 0},
        {"/", u"\\??\\Z:\\", u"Z:\\", 0},
        {"a/b", u"a\\b", u"a\\b", SYMLINK_FLAG_RELATIVE},
        {"../other", u"..\\other", u"..\\other", SYMLINK_FLAG_RELATIVE},
        {"/\xc3\xa4/\xe2\x82\xac\xf0\x9d\x84\x9e", u"\\??\\Z:\\\u00e4\\\u20ac\U0001D11E", u"Z:\\\u00e4\\\u20ac\U0001D11E", 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::u16string name = u"link" + std::u16string(1, static_cast<char16_t>(u'0' + index++));
        link(c.target, name);
        const std::vector<unsigned char> data = reparseData(name);
        // Stops the test before the reads at fixed offsets below could run past the end of short
        // data.
        ASSERT_GE(data.size(), 20u) << c.target << " error " << GetLastError();
        EXPECT_EQ(dwordAt(data, 0), IO_REPARSE_TAG_SYMLINK);
        // The length field leaves out the 8 bytes of tag, length and reserved word. For "a/b" the
        // whole is 20 + (3 + 3) * 2 = 32 bytes, so the field holds 24.
        EXPECT_EQ(wordAt(data, 4), data.size() - 8);
        EXPECT_EQ(wordAt(data, 6), 0u);
        EXPECT_EQ(dwordAt(data, 16), c.flags) << c.target;
        EXPECT_EQ(nameAt(data, 8), c.substituteName) << c.target;
        EXPECT_EQ(nameAt(data, 12), c.printName) << c.target;
        // An exact size shows that the two names have neither terminators nor padding around them.
        EXPECT_EQ(data.size(), 20 + (c.substituteName.size() + c.printName.size()) * 2);
    }
}

TEST_F(SymbolicLink, ABufferTooSmallGetsWhatFits) {
    link("/a/long/enough/target", u"link");
    const std::vector<unsigned char> whole = reparseData(u"link");
    ASSERT_FALSE(whole.empty());

    const HANDLE handle = openLink(u"link", FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The filler shows how far a call wrote, and the odd start value of the count shows that a
    // failing call sets it to 0.
    std::vector<unsigned char> buffer(whole.size(), 0xEE);
    DWORD returned = 99;
    // Four bytes cannot hold even the 8-byte header, so nothing is returned and the error differs
    // from that of a merely truncated read.
    EXPECT_FALSE(DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), 4, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned, 0u);
    // Here the 20 fixed bytes and the first 4 bytes of the names fit. The call still fails, but it
    // delivers that prefix and counts it; the byte after it must keep the filler.
    EXPECT_FALSE(DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(), 24, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(returned, 24u);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 24, whole.begin()));
    EXPECT_EQ(buffer[24], 0xEE);
    EXPECT_FALSE(DeviceIoControl(handle, 0x00090000, nullptr, 0, buffer.data(), 24, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    EXPECT_TRUE(CloseHandle(handle));
}

TEST_F(SymbolicLink, AHandleThatFollowedTheLinkHasNoReparseData) {
    write_file(std_path(u"file"), "123");
    link("file", u"link");
    // Without FILE_FLAG_OPEN_REPARSE_POINT the handle belongs to the target, which is why the size
    // is the file's 3 bytes and there is no reparse data to give.
    const HANDLE handle = openLink(u"link", FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(handle, &size));
    EXPECT_EQ(size.QuadPart, 3);
    unsigned char buffer[64];
    DWORD returned = 0;
    EXPECT_FALSE(DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &returned, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_A_REPARSE_POINT);
    EXPECT_TRUE(CloseHandle(handle));
}

TEST_F(SymbolicLink, ADanglingLinkOpensOnlyItself) {
    link("missing", u"dangling");
    const HANDLE own = openLink(u"dangling", FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    ASSERT_NE(own, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(own));
    // Following the link leads to a name that does not exist, so the error is that of a missing
    // file although the link itself is there.
    EXPECT_EQ(openLink(u"dangling", FILE_FLAG_BACKUP_SEMANTICS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SymbolicLink, AttributesOfTheLinkItself) {
    make_folder(std_path(u"folder"));
    write_file(std_path(u"file"), "123");
    // The target is made read-only so that its attribute would show up in the results if the
    // link's attributes were taken from it.
    make_read_only(std_path(u"file"));
    link("folder", u"folder link");
    link("file", u"file link");
    link("missing", u"dangling");
    // Only the link to a folder carries the directory attribute. A dangling link has no target to
    // tell its kind and appears like a link to a file.
    const std::map<std::u16string, DWORD> expected = {
        {u"folder link", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
        {u"file link", FILE_ATTRIBUTE_REPARSE_POINT},
        {u"dangling", FILE_ATTRIBUTE_REPARSE_POINT},
    };
    for (const auto& [name, attributes] : expected) {
        EXPECT_EQ(GetFileAttributesW(windows_path(name).c_str()), attributes);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExW(windows_path(name).c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(data.dwFileAttributes, attributes);
        // The target holds 3 bytes, but the size reported belongs to the link and is 0.
        EXPECT_EQ(data.nFileSizeLow, 0u);
    }

    WIN32_FIND_DATAW data{};
    const HANDLE search = FindFirstFileW(windows_path(u"*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::map<std::u16string, WIN32_FIND_DATAW> found;
    // FindFirstFileW has already delivered the first entry, so it is stored before the next is
    // asked for. Collecting by name makes the check independent of the order of the search.
    do {
        found[data.cFileName] = data;
    } while (FindNextFileW(search, &data));
    EXPECT_TRUE(FindClose(search));
    for (const auto& [name, attributes] : expected) {
        ASSERT_EQ(found.count(name), 1u);
        EXPECT_EQ(found[name].dwFileAttributes, attributes);
        // For a reparse point this field carries the tag, which tells a symbolic link from other
        // kinds; for the plain file checked below it is 0.
        EXPECT_EQ(found[name].dwReserved0, IO_REPARSE_TAG_SYMLINK);
    }
    EXPECT_EQ(found[u"file"].dwReserved0, 0u);
}

TEST_F(SymbolicLink, RemovingALinkLeavesItsTarget) {
    make_folder(std_path(u"folder"));
    write_file(std_path(u"folder/file"), "bytes");
    write_file(std_path(u"file"), "bytes");
    link("folder", u"folder link");
    link("file", u"file link");
    link("missing", u"dangling");

    // A link to a folder counts as a folder for removal: DeleteFileW refuses it and
    // RemoveDirectoryW takes it. For a link to a file it is the other way round, and a dangling
    // link goes with the files.
    EXPECT_FALSE(DeleteFileW(windows_path(u"folder link").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(RemoveDirectoryW(windows_path(u"file link").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);

    EXPECT_TRUE(RemoveDirectoryW(windows_path(u"folder link").c_str()));
    EXPECT_TRUE(DeleteFileW(windows_path(u"file link").c_str()));
    EXPECT_TRUE(DeleteFileW(windows_path(u"dangling").c_str()));
    for (const auto* name : {u"folder link", u"file link", u"dangling"}) EXPECT_FALSE(entry_exists(std_path(name)));
    EXPECT_EQ(read_file(std_path(u"folder/file")), "bytes");
    EXPECT_EQ(read_file(std_path(u"file")), "bytes");
}

TEST_F(SymbolicLink, MovingALinkMovesTheLink) {
    write_file(std_path(u"file"), "bytes");
    link("file", u"link");
    ASSERT_TRUE(MoveFileExW(windows_path(u"link").c_str(), windows_path(u"moved").c_str(), MOVEFILE_WRITE_THROUGH));
    // The reparse attribute under the new name shows that the link itself was moved, not the file
    // it leads to.
    EXPECT_EQ(GetFileAttributesW(windows_path(u"moved").c_str()), FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(read_file(std_path(u"file")), "bytes");
}

// A move or delete claims the link itself, never the file it leads to: a holder of that file
// that shares no deletion stops none of them.
TEST_F(SymbolicLink, MovesAndDeletesOfALinkClaimNothingOfItsTarget) {
    write_file(std_path(u"file"), "bytes");
    write_file(std_path(u"other"), "other bytes");
    // Sharing only reads means that a delete or move of "file" itself would meet a sharing
    // violation while this handle is open.
    const HANDLE held = CreateFileW(windows_path(u"file").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
    link("file", u"link");
    EXPECT_TRUE(MoveFileExW(windows_path(u"link").c_str(), windows_path(u"moved").c_str(), 0)) << GetLastError();
    EXPECT_TRUE(DeleteFileW(windows_path(u"moved").c_str())) << GetLastError();
    // The first link was moved and then deleted, so a new one is needed to serve as the
    // destination of a replacing move.
    link("file", u"link");
    EXPECT_TRUE(MoveFileExW(windows_path(u"other").c_str(), windows_path(u"link").c_str(), MOVEFILE_REPLACE_EXISTING))
        << GetLastError();
    // The moved file took the link's place in the folder. Had the move gone through the link,
    // "file" would now hold the other bytes, which the last check rules out.
    EXPECT_EQ(read_file(std_path(u"link")), "other bytes");
    CloseHandle(held);
    EXPECT_EQ(read_file(std_path(u"file")), "bytes");
}

}  // namespace
}  // namespace win32
