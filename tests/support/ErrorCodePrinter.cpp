// How GoogleTest shows an error code: its category, value and message.
#include "tests/support/ErrorCodePrinter.h"

namespace veltrane::filesystem {

void PrintTo(const error_code& ec, std::ostream* os) {
    *os << ec.category().name() << " " << ec.value() << " (" << ec.message() << ")";
}

}  // namespace veltrane::filesystem
