// The record's stream: formatting as a standard string stream, state bits that stop insertion.
#include "logging/LogStream.h"

#include <climits>
#include <sstream>

#include <gtest/gtest.h>

namespace logging {
namespace {

// What the program inserts reads as a standard string stream in its default state writes it.
TEST(LogStream, WritesAsAStandardStringStream) {
    LogStream ours;
    std::ostringstream standard;
    const std::string text = "ä€𝄞 text";
    const auto both = [&](auto value) {
        ours << value;
        standard << value;
    };
    both("literal ");
    both(text);
    both(std::string_view(" view "));
    both(' ');
    both(0);
    both(-2147483647 - 1);
    both(4294967295u);
    both(LLONG_MIN);
    both(static_cast<short>(-7));
    both(true);
    EXPECT_EQ(ours.str(), standard.str());
    EXPECT_TRUE(ours.good());
}

TEST(LogStream, StateBitsStopInsertion) {
    LogStream eof;
    eof << "a";
    eof.setstate(std::ios_base::eofbit);
    eof << "b" << 1;
    EXPECT_EQ(eof.str(), "a");
    EXPECT_TRUE(eof.eof());
    EXPECT_FALSE(eof.fail());

    LogStream null;
    null << "a" << static_cast<const char*>(nullptr) << "b";
    EXPECT_EQ(null.str(), "a");
    EXPECT_TRUE(null.bad());
    EXPECT_TRUE(null.fail());
}

}  // namespace
}  // namespace logging
