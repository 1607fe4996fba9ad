// A POSIX name holding an encoded surrogate reaches the listing as an unpaired surrogate, which
// has no UTF-8 form: the listing reports it instead of throwing. Only POSIX can name a file so;
// Wine shows such bytes as U+FFFD.
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "filesystem/error_code.h"
#include "filesystem/windows/windows_filesystem.h"
#include "tests/support/TempFolder.h"

namespace veltrane::filesystem {
namespace {

using namespace veltrane::testing;

const error_code kInvalidArgument = make_portable_error(portable_error::invalid_argument);
// U+D800 in the three-byte form, which no valid UTF-8 holds.
const std::string kEncodedSurrogate = "\xED\xA0\x80";

using IllFormedNames = TempFolder;

TEST_F(IllFormedNames, ListingReportsTheEntryAndGoesOn) {
    write_file(std_path("one"), "");
    write_file(std_path() / ("bad" + kEncodedSurrogate), "");
    write_file(std_path("two"), "");
    windows_filesystem fs;
    error_code ec;
    const std::unique_ptr<base_directory> listing = fs.open_directory(our_path(), ec);
    std::vector<std::string> names;
    int reported = 0;
    std::string name;
    while (!listing->at_end()) {
        if (listing->next(ec, name)) {
            names.push_back(name);
        } else if (ec == kInvalidArgument) {
            EXPECT_EQ(name, "");
            ++reported;
        } else {
            EXPECT_FALSE(ec) << ec.message();
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(reported, 1);
}

}  // namespace
}  // namespace veltrane::filesystem
