// How GoogleTest shows a path: its root and its generic text.
#include "tests/support/PathPrinter.h"

namespace veltrane::filesystem {

void PrintTo(const path& p, std::ostream* os) {
    *os << "root '" << p.root() << "' generic '" << p.generic_string() << "'";
}

}  // namespace veltrane::filesystem
