// The filesystem interface's defaults: every operation not supported, with its neutral result.
#include "filesystem/base_filesystem.h"

#include <gtest/gtest.h>

#include "filesystem/error_code.h"
#include "filesystem/windows/windows_filesystem.h"
#include "tests/support/ErrorCodePrinter.h"
#include "tests/support/PathPrinter.h"

namespace veltrane::filesystem {
namespace {

// Drives each filesystem operation through a plain base_filesystem and then the reserved ones
// through windows_filesystem, comparing every error with this one constant. The first test covers
// the single operations, where a neutral result alone proves little, so each result check is
// paired with a check of the error. The second covers operations that rest on others and must hand
// their error on unchanged. A shared error variable runs through each test and has to be emptied
// between calls, or an old error would satisfy the next check.
const error_code kNotSupported = make_portable_error(portable_error::not_supported);

// Each operation through the base class's body, with its neutral result.
TEST(BaseFilesystem, EveryOperationReportsNotSupportedWithItsNeutralResult) {
    base_filesystem fs;
    const path p = path::from_windows_string("C:\\x");
    const path q = path::from_windows_string("C:\\y");
    error_code ec;
    // Captures ec by reference, copies the error out and empties the original in one step. Each
    // EXPECT_EQ on reported() thus also prepares the next call: if, say, file_size left ec alone,
    // the check after it would see a cleared code and fail, not the error symlink_status had set.
    auto reported = [&ec]() {
        const error_code reported_ec = ec;
        clear(ec);
        return reported_ec;
    };
    // Never opened; close_file, read and write below must all report not_supported even for such a
    // handle.
    file_handle handle;
    std::string buffer = "kept";

    EXPECT_FALSE(fs.exists(p, ec));
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_EQ(fs.status(p, ec).type, file_type::status_error);
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_EQ(fs.symlink_status(p, ec).permissions, kUnknownPermissions);
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_EQ(fs.file_size(p, ec), kUnknownFileSize);
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_EQ(fs.read_symlink(p, ec), path());
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_FALSE(fs.reserved_unary_operation(p, ec));
    EXPECT_EQ(reported(), kNotSupported);
    // Null here, unlike windows_filesystem, whose open_directory returns a listing object even
    // when it fails. Code that holds only the interface has to allow for both.
    EXPECT_EQ(fs.open_directory(p, ec), nullptr);
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_EQ(fs.temp_directory_path(ec), path());
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_EQ(fs.current_path(ec), path());
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_FALSE(fs.set_current_path(p, ec));
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_EQ(fs.absolute(p, ec), path());
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_FALSE(fs.create_directory(p, ec));
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_FALSE(fs.remove_directory(p, ec));
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_FALSE(fs.rename(p, q, ec));
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_FALSE(fs.reserved_pair_operation_1(p, q, ec));
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_FALSE(fs.reserved_pair_operation_2(p, q, ec));
    EXPECT_EQ(reported(), kNotSupported);
    // The neutral time is the clock's epoch, a count of 0, so only the error tells it from a real
    // time stamp.
    EXPECT_EQ(fs.last_write_time(p, ec).time_since_epoch().count(), 0);
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_TRUE(fs.open_file(p, "rb", ec).empty());
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_FALSE(fs.close_file(handle, ec));
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_FALSE(fs.read(handle, buffer, 10, ec));
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_FALSE(fs.write(handle, "ab", 2, ec));
    EXPECT_EQ(reported(), kNotSupported);
    EXPECT_FALSE(fs.remove_file(p, ec));
    EXPECT_EQ(reported(), kNotSupported);
}

// The shared operations are built from the others, so they fail the same way.
TEST(BaseFilesystem, SharedOperationsPassOnNotSupported) {
    base_filesystem fs;
    // Two levels below the root, so create_directories has a parent, C:\x, to deal with as well as
    // the folder itself.
    const path p = path::from_windows_string("C:\\x\\y");
    error_code ec;
    EXPECT_FALSE(fs.copy_file(p, path::from_windows_string("C:\\z"), 0, ec));
    EXPECT_EQ(ec, kNotSupported);
    clear(ec);
    EXPECT_FALSE(fs.create_directories(p, ec));
    EXPECT_EQ(ec, kNotSupported);
    clear(ec);
    // A path without a root must end in the same error as the rooted one above.
    EXPECT_FALSE(fs.create_directories(path("relative"), ec));
    EXPECT_EQ(ec, kNotSupported);
    clear(ec);
    // The error has to come through here too: not_supported must not be taken for a file that is
    // merely absent, which would hide that nothing was done.
    EXPECT_FALSE(fs.remove_if_exists(p, ec));
    EXPECT_EQ(ec, kNotSupported);
}

TEST(BaseFilesystem, WindowsFilesystemKeepsTheReservedOperationsUnsupported) {
    windows_filesystem fs;
    // The calls go through the interface type, as a caller that knows only base_filesystem would
    // make them.
    base_filesystem& base = fs;
    const path p = path::from_windows_string("C:\\x");
    error_code ec;
    EXPECT_FALSE(base.reserved_unary_operation(p, ec));
    EXPECT_EQ(ec, kNotSupported);
    clear(ec);
    EXPECT_FALSE(base.reserved_pair_operation_1(p, p, ec));
    EXPECT_EQ(ec, kNotSupported);
    clear(ec);
    EXPECT_FALSE(base.reserved_pair_operation_2(p, p, ec));
    EXPECT_EQ(ec, kNotSupported);
}

}  // namespace
}  // namespace veltrane::filesystem
