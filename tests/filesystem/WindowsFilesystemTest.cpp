// windows_filesystem's own operations on real files and folders.
#include "filesystem/windows/windows_filesystem.h"

#include <chrono>
#include <cstdint>
#include <iostream>

#include <gtest/gtest.h>

#include "filesystem/error_code.h"
#include "filesystem/windows/win32_path.h"
#include "tests/support/TempFolder.h"
#include "win32/errors.h"

namespace veltrane::filesystem {
namespace {

using namespace veltrane::testing;

// The tests set up real files through the standard library, run windows_filesystem operations on
// the same places through our_path, and check the result, the error code and often the disk. An
// operation may clear ec, replace it or leave it alone, and which of these it does is part of what
// is tested; ec therefore starts as kEarlier and is set back to it where a stale value could hide
// a mistake. Failures of path operations are mostly compared as Win32 errors, those of streams and
// unusable names as portable ones.
const error_code kInvalidArgument = make_portable_error(portable_error::invalid_argument);

// GoogleTest builds a new fixture for each test, so no error code carries over from one test to
// the next.
class WindowsFilesystem : public TempFolder {
protected:
    windows_filesystem fs;
    // A previous failure that an operation must either replace or, where it promises to,
    // leave alone.
    const error_code kEarlier = make_portable_error(portable_error::io_error);
    error_code ec = kEarlier;
};

TEST_F(WindowsFilesystem, StatusOfWhatIsThere) {
    write_file(std_path(kUmlaut), "abcd");
    stdfs::create_directory(std_path(kClef));
    struct Case {
        path p;
        file_type type;
    };
    // Absence is an answer here, not a failure. It gives file_type::none with a cleared error
    // code, whether the last name, a parent or the whole drive is missing, or a file stands where
    // a folder would be needed.
    const Case cases[] = {
        {our_path(kUmlaut), file_type::regular},
        {our_path(kClef), file_type::directory},
        {our_path("missing"), file_type::none},
        {our_path("missing/deeper"), file_type::none},
        {our_path(kUmlaut + "/under-a-file"), file_type::none},
        {path::from_windows_string(missing_drive() + "\\x"), file_type::none},
    };
    for (const Case& c : cases) {
        ec = kEarlier;
        const file_status status = fs.status(c.p, ec);
        EXPECT_EQ(status.type, c.type) << c.p.native_string();
        EXPECT_EQ(status.permissions, kUnknownPermissions);
        EXPECT_FALSE(ec) << c.p.native_string() << ": " << ec.message();
        // status has just cleared ec, so without this reset the check below would pass even if
        // symlink_status never touched it.
        ec = kEarlier;
        EXPECT_EQ(fs.symlink_status(c.p, ec).type, c.type) << c.p.native_string();
        EXPECT_FALSE(ec) << c.p.native_string() << ": " << ec.message();
    }
}

TEST_F(WindowsFilesystem, ExistsLeavesTheErrorCodeWhenNothingIsThere) {
    write_file(std_path("file"), "");
    EXPECT_TRUE(fs.exists(our_path("file"), ec));
    EXPECT_FALSE(ec);
    for (const path& p : {our_path("missing"), our_path("missing/deeper")}) {
        // Unlike status, which clears ec for a missing name, exists returns false and keeps the
        // earlier error. A caller that wants to tell "not there" from "could not find out" has to
        // clear ec first.
        ec = kEarlier;
        EXPECT_FALSE(fs.exists(p, ec)) << p.native_string();
        EXPECT_EQ(ec, kEarlier) << p.native_string();
    }
}

TEST_F(WindowsFilesystem, FileSize) {
    write_file(std_path("four"), "abcd");
    write_file(std_path("empty"), "");
    stdfs::create_directory(std_path("dir"));
    EXPECT_EQ(fs.file_size(our_path("four"), ec), 4u);
    EXPECT_FALSE(ec);
    EXPECT_EQ(fs.file_size(our_path("empty"), ec), 0u);
    // A folder has no size to report. The result is kUnknownFileSize together with an error, which
    // keeps it apart from the 0 of an empty file.
    EXPECT_EQ(fs.file_size(our_path("dir"), ec), kUnknownFileSize);
    EXPECT_EQ(ec, make_os_error(win32::ERROR_ACCESS_DENIED));
    EXPECT_EQ(fs.file_size(our_path("missing"), ec), kUnknownFileSize);
    EXPECT_EQ(ec, make_os_error(win32::ERROR_FILE_NOT_FOUND));
}

// Past 4 GiB a 32-bit size type cannot hold the size: that is an error, not a cut size.
TEST_F(WindowsFilesystem, FileSizeBeyondTheSizeType) {
    // This is 4294967301, whose low 32 bits are just 5, so a cut size would show up as 5.
    constexpr std::uint64_t size = (std::uint64_t{1} << 32) + 5;
    write_file(std_path("large"), "");
    stdfs::resize_file(std_path("large"), size);  // sparse: no disk space taken
    ec = kEarlier;
    const std::size_t reported = fs.file_size(our_path("large"), ec);
    // The width of size_t in the build decides which half is checked: a 32-bit one must report the
    // error, a 64-bit one the full size.
    if (sizeof(std::size_t) < sizeof size) {
        EXPECT_EQ(reported, kUnknownFileSize);
        EXPECT_EQ(ec, make_portable_error(portable_error::value_too_large));
        // The error must also compare equal to the standard library's own condition, not only to
        // the portable error it was made from.
        EXPECT_EQ(ec, std::errc::value_too_large);
    } else {
        EXPECT_EQ(reported, size);
        EXPECT_FALSE(ec);
    }
}

TEST_F(WindowsFilesystem, CreateDirectoryCountsAnythingThereAsSuccess) {
    write_file(std_path("file"), "");
    // The first round creates the folder, the second finds it there, and the third finds a regular
    // file. All three return true, so success does not prove that the path is a folder.
    for (const char* name : {kEuro.c_str(), kEuro.c_str(), "file"}) {
        ec = kEarlier;
        EXPECT_TRUE(fs.create_directory(our_path(name), ec)) << name;
        EXPECT_FALSE(ec) << name;
    }
    EXPECT_TRUE(stdfs::is_directory(std_path(kEuro)));
    // The file must not have been replaced by a folder.
    EXPECT_TRUE(stdfs::is_regular_file(std_path("file")));
    // Only the last level is created; a missing parent is an error.
    EXPECT_FALSE(fs.create_directory(our_path("missing/sub"), ec));
    EXPECT_EQ(ec, make_os_error(win32::ERROR_PATH_NOT_FOUND));
}

TEST_F(WindowsFilesystem, RemoveDirectory) {
    stdfs::create_directories(std_path("full/inner"));
    stdfs::create_directory(std_path(kClef));
    // Removing a folder that is not there counts as success, unlike remove_file, which reports
    // ERROR_FILE_NOT_FOUND.
    EXPECT_TRUE(fs.remove_directory(our_path("missing"), ec));
    EXPECT_FALSE(ec);
    EXPECT_TRUE(fs.remove_directory(our_path(kClef), ec));
    EXPECT_FALSE(ec);
    EXPECT_FALSE(stdfs::exists(std_path(kClef)));
    // Removal is not recursive: a folder with contents is refused, and the contents must survive.
    EXPECT_FALSE(fs.remove_directory(our_path("full"), ec));
    EXPECT_EQ(ec, make_os_error(win32::ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(stdfs::exists(std_path("full/inner")));
}

TEST_F(WindowsFilesystem, RenameReplacesAnExistingTarget) {
    write_file(std_path(kUmlaut), "new");
    write_file(std_path(kClef), "old");
    EXPECT_TRUE(fs.rename(our_path(kUmlaut), our_path(kClef), ec));
    EXPECT_FALSE(ec);
    // Reading the content back shows that the target was really replaced, which the return value
    // alone would not.
    EXPECT_EQ(read_file(std_path(kClef)), "new");
    EXPECT_FALSE(stdfs::exists(std_path(kUmlaut)));
    EXPECT_FALSE(fs.rename(our_path("missing"), our_path("other"), ec));
    EXPECT_EQ(ec, make_os_error(win32::ERROR_FILE_NOT_FOUND));
}

TEST_F(WindowsFilesystem, RemoveFile) {
    write_file(std_path(kEuro), "");
    stdfs::create_directory(std_path("dir"));
    EXPECT_TRUE(fs.remove_file(our_path(kEuro), ec));
    EXPECT_FALSE(ec);
    EXPECT_FALSE(stdfs::exists(std_path(kEuro)));
    EXPECT_FALSE(fs.remove_file(our_path("missing"), ec));
    EXPECT_EQ(ec, make_os_error(win32::ERROR_FILE_NOT_FOUND));
    // A folder is refused here even when it is empty; it takes remove_directory.
    EXPECT_FALSE(fs.remove_file(our_path("dir"), ec));
    EXPECT_EQ(ec, make_os_error(win32::ERROR_ACCESS_DENIED));
}

// Sets the time through the runtime, as precisely as it can: to the nanosecond natively,
// to the second under Windows' runtime.
bool set_last_write_time(const stdfs::path& p, std::int64_t ticks_since_1970) {
    using namespace std::chrono;
    using ticks = duration<std::int64_t, std::ratio<1, 10000000>>;
    // The two clocks' epochs lie whole seconds apart.
    const auto epoch_offset = round<seconds>(stdfs::file_time_type::clock::now().time_since_epoch() -
                                             system_clock::now().time_since_epoch());
    // A tick is 100 nanoseconds, so 10000005 ticks are 1.0000005 seconds after 1970. The offset
    // moves that to the file clock's epoch, and the cast cuts it to the file clock's precision.
    const stdfs::file_time_type time(duration_cast<stdfs::file_time_type::duration>(
        epoch_offset + ticks(ticks_since_1970)));
    std::error_code ec;
    stdfs::last_write_time(p, time, ec);
    return !ec;
}

TEST_F(WindowsFilesystem, LastWriteTimeDropsWhatIsBelowAMicrosecond) {
    write_file(std_path("file"), "");
    struct Case {
        std::int64_t set;
        std::int64_t read;
    };
    // Ten ticks make a microsecond. In the first case the last 5 ticks are below that and are
    // dropped, giving 10000000; the others are whole seconds and come back unchanged, even before
    // 1970.
    const Case cases[] = {
        {10000005, 10000000},                   // 1970-01-01 00:00:01.0000005
        {10000000000000000, 10000000000000000},  // 2001-09-09 01:46:40
        {0, 0},
        {-10000000, -10000000},                 // 1969-12-31 23:59:59
    };
    for (const Case& c : cases) {
        // A runtime that refuses a time, such as one before 1970, only skips that case, since the
        // setup failed and not the operation under test.
        if (!set_last_write_time(std_path("file"), c.set)) {
            std::cout << "the runtime cannot set the time " << c.set << "; not checked\n";
            continue;
        }
        ec = kEarlier;
        EXPECT_EQ(fs.last_write_time(our_path("file"), ec).time_since_epoch().count(), c.read)
            << c.set;
        EXPECT_EQ(ec, kEarlier) << "success leaves the error code alone";
    }
    // The result on failure is the epoch, which is also a valid time, as the case of 0 shows. Only
    // the error code tells them apart, and since success does not clear it, a caller must do so
    // beforehand.
    EXPECT_EQ(fs.last_write_time(our_path("missing"), ec).time_since_epoch().count(), 0);
    EXPECT_EQ(ec, make_os_error(win32::ERROR_FILE_NOT_FOUND));
}

// A missing file in the test's folder whose Win32 text is exactly length units long.
path missing_file_of_length(const path& folder, std::size_t length) {
    error_code ec;
    // The folder is measured in its converted form, because the limit under test applies to the
    // Win32 text and not to the UTF-8 name.
    const std::size_t folder_length = to_wide_path(folder, ec)->size();
    // One unit goes to the separator: with a folder of 40 units, a length of 259 leaves 218
    // letters. The subtraction is unsigned, so length must be greater than folder_length + 1.
    return folder / std::string(length - folder_length - 1, 'x');
}

TEST_F(WindowsFilesystem, OpenFileOfAMissingLongPathIsFileNameTooLong) {
    struct Case {
        std::size_t length;
        portable_error error;
    };
    // MAX_PATH is 260 units including the terminating null, so 259 is the longest text that fits.
    // The cases sit on both sides of that border, where the reported error changes.
    const Case cases[] = {
        {259, portable_error::no_such_file_or_directory},
        {260, portable_error::filename_too_long},
        {300, portable_error::filename_too_long},
    };
    for (const Case& c : cases) {
        const path p = missing_file_of_length(our_path(), c.length);
        EXPECT_TRUE(fs.open_file(p, "rb", ec).empty()) << c.length;
        EXPECT_EQ(ec, make_portable_error(c.error)) << c.length << ": " << ec.message();
    }
    // A short missing name after the long ones shows that the error follows the path of this call
    // and is not left over.
    EXPECT_TRUE(fs.open_file(our_path("missing"), "rb", ec).empty());
    EXPECT_EQ(ec, make_portable_error(portable_error::no_such_file_or_directory));
}

TEST_F(WindowsFilesystem, WriteThenReadBack) {
    file_handle out = fs.open_file(our_path(kClef), "wb", ec);
    ASSERT_FALSE(out.empty()) << ec.message();
    EXPECT_FALSE(ec);
    ec = kEarlier;
    EXPECT_TRUE(fs.write(out, "abcd", 4, ec));
    // Writing zero bytes succeeds even with a null pointer.
    EXPECT_TRUE(fs.write(out, nullptr, 0, ec));
    EXPECT_EQ(ec, kEarlier) << "success leaves the error code alone";
    // Closing clears ec on success, whereas write and read leave it alone. It also empties the
    // handle.
    EXPECT_TRUE(fs.close_file(out, ec));
    EXPECT_FALSE(ec);
    EXPECT_TRUE(out.empty());
    // The content is checked only after the close, because written bytes may stay in the stream's
    // buffer until then.
    EXPECT_EQ(read_file(std_path(kClef)), "abcd");

    file_handle in = fs.open_file(our_path(kClef), "rb", ec);
    ASSERT_FALSE(in.empty()) << ec.message();
    // The old text is longer than the file, so any of it left behind by read would show: the
    // buffer must be replaced and cut to the bytes read.
    std::string buffer = "previous content";
    ec = kEarlier;
    EXPECT_TRUE(fs.read(in, buffer, 10, ec));
    EXPECT_EQ(buffer, "abcd");
    // At the end of the file read still returns true and hands back an empty buffer; the end is
    // not an error.
    EXPECT_TRUE(fs.read(in, buffer, 10, ec));
    EXPECT_EQ(buffer, "");
    EXPECT_EQ(ec, kEarlier) << "success leaves the error code alone";
    EXPECT_TRUE(fs.close_file(in, ec));
    EXPECT_FALSE(ec);
}

TEST_F(WindowsFilesystem, ReadInPieces) {
    write_file(std_path("file"), "0123456789");
    file_handle in = fs.open_file(our_path("file"), "rb", ec);
    ASSERT_FALSE(in.empty());
    std::string buffer;
    std::string all;
    while (fs.read(in, buffer, 3, ec) && !buffer.empty()) all += buffer + "|";
    // Ten bytes in pieces of three give three full pieces and a short one. The loop then stops on
    // the empty buffer, since reaching the end does not make read return false.
    EXPECT_EQ(all, "012|345|678|9|");
    EXPECT_TRUE(fs.close_file(in, ec));
}

TEST_F(WindowsFilesystem, CloseTwiceFindsTheHandleEmpty) {
    write_file(std_path("file"), "x");
    file_handle handle = fs.open_file(our_path("file"), "rb", ec);
    ASSERT_FALSE(handle.empty());
    EXPECT_TRUE(fs.close_file(handle, ec));
    ec = kEarlier;
    // The first close emptied the handle, so this one has nothing to close. It succeeds and,
    // unlike a real close, does not clear ec.
    EXPECT_TRUE(fs.close_file(handle, ec));
    EXPECT_EQ(ec, kEarlier);
}

TEST_F(WindowsFilesystem, EmptyHandleIsAnInvalidArgument) {
    file_handle none;
    std::string buffer = "x";
    EXPECT_FALSE(fs.read(none, buffer, 3, ec));
    EXPECT_EQ(ec, kInvalidArgument);
    EXPECT_FALSE(fs.write(none, "abc", 3, ec));
    EXPECT_EQ(ec, kInvalidArgument);
    ec = kEarlier;
    // The size counts before the handle does: with nothing to write, even an empty handle is
    // accepted.
    EXPECT_TRUE(fs.write(none, "abc", 0, ec)) << "nothing to write is success";
    EXPECT_EQ(ec, kEarlier);
}

TEST_F(WindowsFilesystem, ReadFromAWriteOnlyStreamIsAnInputOutputError) {
    file_handle out = fs.open_file(our_path("file"), "wb", ec);
    ASSERT_FALSE(out.empty());
    std::string buffer;
    EXPECT_FALSE(fs.read(out, buffer, 4, ec));
    EXPECT_EQ(ec, make_portable_error(portable_error::io_error));
    // The failed read leaves the handle open and still to be closed.
    EXPECT_TRUE(fs.close_file(out, ec));
}

TEST_F(WindowsFilesystem, CurrentPath) {
    // The current folder belongs to the whole process, and Windows does not remove a folder that
    // is in use as one. As a local, the guard is destroyed before TearDown removes the test's
    // folder.
    const current_directory_guard guard;
    stdfs::create_directory(std_path(kClef));
    EXPECT_TRUE(fs.set_current_path(our_path(kClef), ec));
    EXPECT_FALSE(ec);
    EXPECT_EQ(stdfs::current_path(), std_path(kClef));
    ec = kEarlier;
    EXPECT_EQ(fs.current_path(ec), our_path(kClef));
    EXPECT_FALSE(ec);
    EXPECT_FALSE(fs.set_current_path(our_path("missing"), ec));
    EXPECT_EQ(ec, make_os_error(win32::ERROR_FILE_NOT_FOUND));
    // A failed change must leave the current folder where it was.
    EXPECT_EQ(fs.current_path(ec), our_path(kClef));
}

TEST_F(WindowsFilesystem, AbsoluteIsLexicalAndKeepsLongPathsWhole) {
    const current_directory_guard guard;
    // Relative cases are resolved against the current folder, so it has to be the test's own for
    // our_path to give the expected results.
    stdfs::current_path(std_path());
    const std::string name(100, 'n');
    // Three names of 100 letters and two separators make 302 characters, more than MAX_PATH before
    // the folder is even added.
    const std::string long_relative = name + "/" + name + "/" + name;
    struct Case {
        path in;
        path out;
    };
    // None of these names exists on disk, so the dots can only be resolved from the text: x/../y
    // becomes y although there is no x.
    const Case cases[] = {
        {path(kEuro), our_path(kEuro)},
        {path("x/../y"), our_path("y")},
        {our_path("a/./b/../c"), our_path("a/c")},
        {path(long_relative), our_path(long_relative)},
    };
    for (const Case& c : cases) {
        ec = kEarlier;
        EXPECT_EQ(fs.absolute(c.in, ec), c.out) << c.in.native_string();
        EXPECT_FALSE(ec) << c.in.native_string();
    }
    EXPECT_GT(our_path(long_relative).native_string().size(), 300u);
}

TEST_F(WindowsFilesystem, TempDirectoryPathIsTheSystemsAndAlwaysSucceeds) {
    const path temp = fs.temp_directory_path(ec);
    EXPECT_FALSE(ec);
    EXPECT_EQ(temp, to_path(stdfs::temp_directory_path()));
    EXPECT_EQ(fs.status(temp, ec).type, file_type::directory);
}

// Names that are not UTF-8 cannot become Win32 text: every operation says so instead of
// throwing, with its neutral result.
TEST_F(WindowsFilesystem, PathThatIsNotUtf8IsAnInvalidArgument) {
    write_file(std_path("file"), "");
    // The byte FF occurs nowhere in UTF-8. Building the path still works; the failure comes when
    // an operation has to convert it.
    const path bad = our_path("bad\xFF");
    const path good = our_path("file");
    // Returns the error of the last call and sets ec back to kEarlier, so that each check shows
    // its own call reported the error. It must run once after every operation, or the next check
    // could pass on an old value.
    auto reported = [this]() {
        const error_code reported_ec = ec;
        ec = kEarlier;
        return reported_ec;
    };
    EXPECT_FALSE(fs.exists(bad, ec));
    EXPECT_EQ(reported(), kInvalidArgument);
    // The type is status_error and not none: a name that cannot be converted must not pass for one
    // that is missing.
    EXPECT_EQ(fs.status(bad, ec).type, file_type::status_error);
    EXPECT_EQ(reported(), kInvalidArgument);
    EXPECT_EQ(fs.symlink_status(bad, ec).type, file_type::status_error);
    EXPECT_EQ(reported(), kInvalidArgument);
    EXPECT_EQ(fs.file_size(bad, ec), kUnknownFileSize);
    EXPECT_EQ(reported(), kInvalidArgument);
    EXPECT_EQ(fs.read_symlink(bad, ec), path());
    EXPECT_EQ(reported(), kInvalidArgument);
    EXPECT_FALSE(fs.set_current_path(bad, ec));
    EXPECT_EQ(reported(), kInvalidArgument);
    EXPECT_EQ(fs.absolute(bad, ec), path());
    EXPECT_EQ(reported(), kInvalidArgument);
    EXPECT_FALSE(fs.create_directory(bad, ec));
    EXPECT_EQ(reported(), kInvalidArgument);
    EXPECT_FALSE(fs.create_directories(bad / "sub", ec));
    EXPECT_EQ(reported(), kInvalidArgument);
    EXPECT_FALSE(fs.remove_directory(bad, ec));
    EXPECT_EQ(reported(), kInvalidArgument);
    // rename is tried with the bad name on either side, since both paths need converting.
    EXPECT_FALSE(fs.rename(bad, good, ec));
    EXPECT_EQ(reported(), kInvalidArgument);
    EXPECT_FALSE(fs.rename(good, bad, ec));
    EXPECT_EQ(reported(), kInvalidArgument);
    EXPECT_FALSE(fs.copy_file(good, bad, 0, ec));
    EXPECT_EQ(reported(), kInvalidArgument);
    EXPECT_EQ(fs.last_write_time(bad, ec).time_since_epoch().count(), 0);
    EXPECT_EQ(reported(), kInvalidArgument);
    EXPECT_TRUE(fs.open_file(bad, "rb", ec).empty());
    EXPECT_EQ(reported(), kInvalidArgument);
    // The mode is converted as well, so a bad one fails even though the path is good.
    EXPECT_TRUE(fs.open_file(good, "r\xFF", ec).empty());
    EXPECT_EQ(reported(), kInvalidArgument);
    EXPECT_FALSE(fs.remove_file(bad, ec));
    EXPECT_EQ(reported(), kInvalidArgument);
    // A bad name is not treated as an absent file, which might otherwise look like success.
    EXPECT_FALSE(fs.remove_if_exists(bad, ec));
    EXPECT_EQ(reported(), kInvalidArgument);
    // The good file was the source of a rename and a copy and the target of another rename, and
    // none of them may have removed it.
    EXPECT_TRUE(stdfs::exists(std_path("file")));
}

}  // namespace
}  // namespace veltrane::filesystem
