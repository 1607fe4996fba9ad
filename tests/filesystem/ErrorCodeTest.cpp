// Our two error categories: not-found equivalences and the runtime's errno numbering.
#include "filesystem/error_code.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "tests/filesystem/RuntimeNumber.h"
#include "tests/support/ErrorCodePrinter.h"
#include "win32/errors.h"

namespace veltrane::filesystem {
namespace {

// Checks how codes of the two categories, Windows error numbers and the C runtime's errno numbers,
// compare with the std::errc conditions and what text they give. Codes from either category can
// equal the same condition, which lets callers test for a missing file without knowing where the
// error arose, while codes of different categories stay unequal to each other. The portable
// numbering is checked twice, against a few literal numbers and against the number found for each
// condition.
TEST(ErrorCode, NotFoundEquivalences) {
    for (std::uint32_t value : {win32::ERROR_FILE_NOT_FOUND, win32::ERROR_PATH_NOT_FOUND})
        EXPECT_EQ(make_os_error(value), std::errc::no_such_file_or_directory) << value;
    EXPECT_EQ(make_portable_error(portable_error::no_such_file_or_directory),
              std::errc::no_such_file_or_directory);
    EXPECT_NE(make_os_error(win32::ERROR_ACCESS_DENIED), std::errc::no_such_file_or_directory);
}

TEST(ErrorCode, PortableValuesUseTheRuntimeNumbering) {
    struct Case { int value; std::errc condition; };
    // Literal numbers, not errno macros, pin the Windows runtime's values. They differ between
    // platforms: a name that is too long is 38 here but 36 on Linux.
    const Case cases[] = {
        {20, std::errc::not_a_directory}, {22, std::errc::invalid_argument},
        {38, std::errc::filename_too_long}, {41, std::errc::directory_not_empty},
        {114, std::errc::too_many_symbolic_link_levels}, {129, std::errc::not_supported},
        {140, std::errc::operation_would_block},
    };
    for (const Case& c : cases) EXPECT_EQ(make_portable_error(c.value), c.condition) << c.value;
}

// Every condition std::errc names.
constexpr std::errc kEveryCondition[] = {
    std::errc::address_family_not_supported, std::errc::address_in_use, std::errc::address_not_available,
    std::errc::already_connected, std::errc::argument_list_too_long, std::errc::argument_out_of_domain,
    std::errc::bad_address, std::errc::bad_file_descriptor, std::errc::bad_message, std::errc::broken_pipe,
    std::errc::connection_aborted, std::errc::connection_already_in_progress, std::errc::connection_refused,
    std::errc::connection_reset, std::errc::cross_device_link, std::errc::destination_address_required,
    std::errc::device_or_resource_busy, std::errc::directory_not_empty, std::errc::executable_format_error,
    std::errc::file_exists, std::errc::file_too_large, std::errc::filename_too_long,
    std::errc::function_not_supported, std::errc::host_unreachable, std::errc::identifier_removed,
    std::errc::illegal_byte_sequence, std::errc::inappropriate_io_control_operation, std::errc::interrupted,
    std::errc::invalid_argument, std::errc::invalid_seek, std::errc::io_error, std::errc::is_a_directory,
    std::errc::message_size, std::errc::network_down, std::errc::network_reset, std::errc::network_unreachable,
    std::errc::no_buffer_space, std::errc::no_child_process, std::errc::no_link, std::errc::no_lock_available,
    std::errc::no_message_available, std::errc::no_message, std::errc::no_protocol_option,
    std::errc::no_space_on_device, std::errc::no_stream_resources, std::errc::no_such_device_or_address,
    std::errc::no_such_device, std::errc::no_such_file_or_directory, std::errc::no_such_process,
    std::errc::not_a_directory, std::errc::not_a_socket, std::errc::not_a_stream, std::errc::not_connected,
    std::errc::not_enough_memory, std::errc::not_supported, std::errc::operation_canceled,
    std::errc::operation_in_progress, std::errc::operation_not_permitted, std::errc::operation_not_supported,
    std::errc::operation_would_block, std::errc::owner_dead, std::errc::permission_denied,
    std::errc::protocol_error, std::errc::protocol_not_supported, std::errc::read_only_file_system,
    std::errc::resource_deadlock_would_occur, std::errc::resource_unavailable_try_again,
    std::errc::result_out_of_range, std::errc::state_not_recoverable, std::errc::stream_timeout,
    std::errc::text_file_busy, std::errc::timed_out, std::errc::too_many_files_open_in_system,
    std::errc::too_many_files_open, std::errc::too_many_links, std::errc::too_many_symbolic_link_levels,
    std::errc::value_too_large, std::errc::wrong_protocol_type,
};

// Each condition's runtime number, as the platform's errno gives it, stands for that
// condition and no other.
TEST(ErrorCode, EveryConditionHasItsOwnRuntimeNumber) {
    for (const std::errc condition : kEveryCondition) {
        // On some platforms two conditions share a number, as resource_unavailable_try_again and
        // operation_would_block do on Linux. The Windows runtime keeps them apart, as 11 and 140,
        // so a mapping must not merge them.
        const int number = testing::runtimeNumberOf(condition);
        EXPECT_EQ(make_portable_error(number), condition)
            << number << " for " << std::make_error_condition(condition).message();
    }
}

TEST(ErrorCode, ClearedIsSuccessInTheOsCategory) {
    // Starts in the portable category on purpose, so that clear() has to change the category as
    // well as the value.
    error_code ec = make_portable_error(portable_error::io_error);
    clear(ec);
    EXPECT_FALSE(ec);
    // Compares addresses because error categories are told apart by object identity, not by name.
    EXPECT_EQ(&ec.category(), &os_category());
    EXPECT_EQ(make_os_error(win32::ERROR_DIR_NOT_EMPTY), std::errc::directory_not_empty);
    // Both codes mean a missing file and both carry the number 2, but two codes are equal only if
    // their categories match too. Compare with a std::errc condition when either source is
    // possible.
    EXPECT_NE(make_os_error(2), make_portable_error(2));
}

// The texts of the conditions are the C runtime's, as std::generic_category gives them.
TEST(ErrorCode, MessagesNameTheConditionAndTheNumber) {
    // Fetched at run time, so the expected texts follow the runtime's wording and the test fixes
    // only what is added around it.
    const std::string notFound = std::generic_category().message(ENOENT);
    struct Case { error_code ec; std::string message; };
    // A Windows error with a matching condition gives the condition's text and then its number, so
    // ERROR_PATH_NOT_FOUND ends in "(Windows error 3)". Without a condition, as for 4390, the
    // number stands alone. A portable error shows the text only, and falls back to "runtime error
    // 35" when its number has no condition.
    const Case cases[] = {
        {error_code(), "success"},
        {make_os_error(win32::ERROR_PATH_NOT_FOUND), notFound + " (Windows error 3)"},
        {make_os_error(4390), "Windows error 4390"},
        {make_portable_error(portable_error::no_such_file_or_directory), notFound},
        {make_portable_error(35), "runtime error 35"},
    };
    // The value is printed on failure because it identifies the row of the table.
    for (const Case& c : cases) EXPECT_EQ(c.ec.message(), c.message) << c.ec.value();
    EXPECT_STREQ(os_category().name(), "windows");
    EXPECT_STREQ(portable_category().name(), "portable");
}

}  // namespace
}  // namespace veltrane::filesystem
