// Messages and std::errc equivalences of the two categories.
#include "filesystem/error_code.h"

#include <cstring>
#include <string>

#include "win32/errors.h"

namespace veltrane::filesystem {
namespace {

// Gives the two error categories their message texts and their std::errc equivalences. Each
// category has its own table of number and condition pairs. Comparing an error_code with a
// std::errc goes through the code's category to equivalent, which searches that table by number.
// message uses the same search, so a number that compares equal to a condition is also described
// with that condition's text. The tables are constant and the category objects hold no data, so
// these calls change nothing here.
struct Mapping {
    // The number as the category counts it: a Windows error in kOsConditions, a runtime errno in
    // kPortableConditions. It must be unique within its table, because find stops at the first
    // match and a second row for the same number would never be reached.
    int value;
    // Several rows may share a condition, as ERROR_FILE_EXISTS and ERROR_ALREADY_EXISTS do with
    // file_exists. The enumerator's own integer is the errno of the C library being built against
    // and need not equal value: filename_too_long is 36 on Linux, but its row in the portable
    // table has 38.
    std::errc condition;
};

// Windows error numbers with a std::errc counterpart.
constexpr Mapping kOsConditions[] = {
    {win32::ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
    {win32::ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
    {win32::ERROR_INVALID_DRIVE, std::errc::no_such_file_or_directory},
    {win32::ERROR_BAD_NETPATH, std::errc::no_such_file_or_directory},
    {win32::ERROR_BAD_PATHNAME, std::errc::no_such_file_or_directory},
    {win32::ERROR_ACCESS_DENIED, std::errc::permission_denied},
    {win32::ERROR_SHARING_VIOLATION, std::errc::permission_denied},
    {win32::ERROR_INVALID_HANDLE, std::errc::bad_file_descriptor},
    {win32::ERROR_NOT_ENOUGH_MEMORY, std::errc::not_enough_memory},
    {win32::ERROR_OUTOFMEMORY, std::errc::not_enough_memory},
    {win32::ERROR_NOT_SAME_DEVICE, std::errc::cross_device_link},
    {win32::ERROR_WRITE_PROTECT, std::errc::read_only_file_system},
    {win32::ERROR_NOT_READY, std::errc::resource_unavailable_try_again},
    {win32::ERROR_LOCK_VIOLATION, std::errc::no_lock_available},
    {win32::ERROR_NOT_SUPPORTED, std::errc::not_supported},
    {win32::ERROR_CALL_NOT_IMPLEMENTED, std::errc::function_not_supported},
    {win32::ERROR_FILE_EXISTS, std::errc::file_exists},
    {win32::ERROR_ALREADY_EXISTS, std::errc::file_exists},
    {win32::ERROR_INVALID_PARAMETER, std::errc::invalid_argument},
    {win32::ERROR_INVALID_NAME, std::errc::invalid_argument},
    {win32::ERROR_BROKEN_PIPE, std::errc::broken_pipe},
    {win32::ERROR_DISK_FULL, std::errc::no_space_on_device},
    {win32::ERROR_DIR_NOT_EMPTY, std::errc::directory_not_empty},
    {win32::ERROR_BUSY, std::errc::device_or_resource_busy},
    {win32::ERROR_FILENAME_EXCED_RANGE, std::errc::filename_too_long},
    {win32::ERROR_DIRECTORY, std::errc::not_a_directory},
    {win32::WAIT_TIMEOUT, std::errc::timed_out},
    {win32::ERROR_TIMEOUT, std::errc::timed_out},
    {win32::ERROR_OPERATION_ABORTED, std::errc::operation_canceled},
    {win32::ERROR_IO_DEVICE, std::errc::io_error},
    {win32::ERROR_CANT_RESOLVE_FILENAME, std::errc::too_many_symbolic_link_levels},
};

// The Windows runtime's errno numbers. 1 to 34 are the classic Unix values; the rest are
// the runtime's own.
constexpr Mapping kPortableConditions[] = {
    {1, std::errc::operation_not_permitted},
    {2, std::errc::no_such_file_or_directory},
    {3, std::errc::no_such_process},
    {4, std::errc::interrupted},
    {5, std::errc::io_error},
    {6, std::errc::no_such_device_or_address},
    {7, std::errc::argument_list_too_long},
    {8, std::errc::executable_format_error},
    {9, std::errc::bad_file_descriptor},
    {10, std::errc::no_child_process},
    {11, std::errc::resource_unavailable_try_again},
    {12, std::errc::not_enough_memory},
    {13, std::errc::permission_denied},
    {14, std::errc::bad_address},
    {16, std::errc::device_or_resource_busy},
    {17, std::errc::file_exists},
    {18, std::errc::cross_device_link},
    {19, std::errc::no_such_device},
    {20, std::errc::not_a_directory},
    {21, std::errc::is_a_directory},
    {22, std::errc::invalid_argument},
    {23, std::errc::too_many_files_open_in_system},
    {24, std::errc::too_many_files_open},
    {25, std::errc::inappropriate_io_control_operation},
    {27, std::errc::file_too_large},
    {28, std::errc::no_space_on_device},
    {29, std::errc::invalid_seek},
    {30, std::errc::read_only_file_system},
    {31, std::errc::too_many_links},
    {32, std::errc::broken_pipe},
    {33, std::errc::argument_out_of_domain},
    {34, std::errc::result_out_of_range},
    {36, std::errc::resource_deadlock_would_occur},
    {38, std::errc::filename_too_long},
    {39, std::errc::no_lock_available},
    {40, std::errc::function_not_supported},
    {41, std::errc::directory_not_empty},
    {42, std::errc::illegal_byte_sequence},
    {100, std::errc::address_in_use},
    {101, std::errc::address_not_available},
    {102, std::errc::address_family_not_supported},
    {103, std::errc::connection_already_in_progress},
    {104, std::errc::bad_message},
    {105, std::errc::operation_canceled},
    {106, std::errc::connection_aborted},
    {107, std::errc::connection_refused},
    {108, std::errc::connection_reset},
    {109, std::errc::destination_address_required},
    {110, std::errc::host_unreachable},
    {111, std::errc::identifier_removed},
    {112, std::errc::operation_in_progress},
    {113, std::errc::already_connected},
    {114, std::errc::too_many_symbolic_link_levels},
    {115, std::errc::message_size},
    {116, std::errc::network_down},
    {117, std::errc::network_reset},
    {118, std::errc::network_unreachable},
    {119, std::errc::no_buffer_space},
    {120, std::errc::no_message_available},
    {121, std::errc::no_link},
    {122, std::errc::no_message},
    {123, std::errc::no_protocol_option},
    {124, std::errc::no_stream_resources},
    {125, std::errc::not_a_stream},
    {126, std::errc::not_connected},
    {127, std::errc::state_not_recoverable},
    {128, std::errc::not_a_socket},
    {129, std::errc::not_supported},
    {130, std::errc::operation_not_supported},
    {132, std::errc::value_too_large},
    {133, std::errc::owner_dead},
    {134, std::errc::protocol_error},
    {135, std::errc::protocol_not_supported},
    {136, std::errc::wrong_protocol_type},
    {137, std::errc::stream_timeout},
    {138, std::errc::timed_out},
    {139, std::errc::text_file_busy},
    {140, std::errc::operation_would_block},
};

// Linear search in table order. N is deduced from the array, so a new row needs no count to be
// updated. The result points into a table with static storage, so it stays valid after the call.
template <std::size_t N>
const Mapping* find(const Mapping (&table)[N], int value) {
    for (const Mapping& m : table)
        if (m.value == value) return &m;
    // A number without a row is an ordinary case: message then falls back to printing the number,
    // and equivalentIn answers false.
    return nullptr;
}

// A number without a row is equivalent to no condition at all, even if it happens to equal the
// condition's own integer. Neither table has a row for 0, so a success code matches no std::errc,
// not even std::errc{}; success is tested through error_code's operator bool.
template <std::size_t N>
bool equivalentIn(const Mapping (&table)[N], int value, std::errc condition) {
    const Mapping* m = find(table, value);
    return m != nullptr && m->condition == condition;
}

// The text the C runtime gives the condition's errno value.
std::string conditionText(std::errc condition) { return std::strerror(static_cast<int>(condition)); }

// Turns Windows error numbers into text and conditions. The int may be negative: make_os_error
// casts from 32 unsigned bits, so 0x80070005 arrives here as -2147024891 and is printed that way
// when it has no row.
class OsCategory final : public error_category {
public:
    const char* name() const noexcept override { return "windows"; }
    std::string message(int value) const override {
        // Handled before the search because 0 has no row and would otherwise read "Windows error
        // 0".
        if (value == 0) return "success";
        // The number is appended because the condition alone loses detail: errors 2 and 3, file
        // and path not found, share one condition and differ only in the "(Windows error 2)" or
        // "(Windows error 3)" at the end.
        if (const Mapping* m = find(kOsConditions, value))
            return conditionText(m->condition) + " (Windows error " + std::to_string(value) + ")";
        return "Windows error " + std::to_string(value);
    }
    bool equivalent(int value, std::errc condition) const noexcept override {
        return equivalentIn(kOsConditions, value, condition);
    }
};

// Does the same for the Windows runtime's errno numbers, on whichever platform the program is
// built.
class PortableCategory final : public error_category {
public:
    const char* name() const noexcept override { return "portable"; }
    std::string message(int value) const override {
        // The value is not given to strerror directly, since the local C library may number errors
        // differently: 38 is filename_too_long in this table, but "Function not implemented" on
        // Linux. Going through the condition picks the local number with the same meaning.
        if (const Mapping* m = find(kPortableConditions, value)) return conditionText(m->condition);
        return "runtime error " + std::to_string(value);
    }
    bool equivalent(int value, std::errc condition) const noexcept override {
        return equivalentIn(kPortableConditions, value, condition);
    }
};

}  // namespace

// error_code compares categories by address, so there must be exactly one object of each. The
// function-local static is built on first use, which lets an error_code be created during the
// static initialization of another source file.
const error_category& os_category() {
    static const OsCategory category;
    return category;
}

// Kept apart from os_category because equal numbers differ in meaning: 5 is io_error here, but
// ERROR_ACCESS_DENIED, and so permission_denied, among the Windows errors.
const error_category& portable_category() {
    static const PortableCategory category;
    return category;
}

}  // namespace veltrane::filesystem
