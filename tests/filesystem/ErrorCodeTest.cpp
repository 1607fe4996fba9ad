// Our two error categories: not-found equivalences and the runtime's errno numbering.
#include "filesystem/error_code.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "tests/support/ErrorCodePrinter.h"
#include "win32/errors.h"

namespace veltrane::filesystem {
namespace {

TEST(ErrorCode, NotFoundEquivalences) {
    for (std::uint32_t value : {win32::ERROR_FILE_NOT_FOUND, win32::ERROR_PATH_NOT_FOUND})
        EXPECT_EQ(make_os_error(value), std::errc::no_such_file_or_directory) << value;
    EXPECT_EQ(make_portable_error(portable_error::no_such_file_or_directory),
              std::errc::no_such_file_or_directory);
    EXPECT_NE(make_os_error(win32::ERROR_ACCESS_DENIED), std::errc::no_such_file_or_directory);
}

TEST(ErrorCode, PortableValuesUseTheRuntimeNumbering) {
    struct Case { int value; std::errc condition; };
    const Case cases[] = {
        {20, std::errc::not_a_directory}, {22, std::errc::invalid_argument},
        {38, std::errc::filename_too_long}, {41, std::errc::directory_not_empty},
        {114, std::errc::too_many_symbolic_link_levels}, {129, std::errc::not_supported},
        {140, std::errc::operation_would_block},
    };
    for (const Case& c : cases) EXPECT_EQ(make_portable_error(c.value), c.condition) << c.value;
}

TEST(ErrorCode, ClearedIsSuccessInTheOsCategory) {
    error_code ec = make_portable_error(portable_error::io_error);
    clear(ec);
    EXPECT_FALSE(ec);
    EXPECT_EQ(&ec.category(), &os_category());
    EXPECT_EQ(make_os_error(win32::ERROR_DIR_NOT_EMPTY), std::errc::directory_not_empty);
    EXPECT_NE(make_os_error(2), make_portable_error(2));
}

// The texts of the conditions are the C runtime's, as std::generic_category gives them.
TEST(ErrorCode, MessagesNameTheConditionAndTheNumber) {
    const std::string notFound = std::generic_category().message(ENOENT);
    struct Case { error_code ec; std::string message; };
    const Case cases[] = {
        {error_code(), "success"},
        {make_os_error(win32::ERROR_PATH_NOT_FOUND), notFound + " (Windows error 3)"},
        {make_os_error(4390), "Windows error 4390"},
        {make_portable_error(portable_error::no_such_file_or_directory), notFound},
        {make_portable_error(35), "runtime error 35"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.ec.message(), c.message) << c.ec.value();
    EXPECT_STREQ(os_category().name(), "windows");
    EXPECT_STREQ(portable_category().name(), "portable");
}

}  // namespace
}  // namespace veltrane::filesystem
