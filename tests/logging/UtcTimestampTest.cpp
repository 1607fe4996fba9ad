// The log's UTC time stamps against fixed points and the date library's format.
#include "logging/UtcTimestamp.h"

#include <random>

#include <date/date.h>
#include <gtest/gtest.h>

namespace logging {
namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

TEST(UtcTimestamp, FixedPoints) {
    struct Case { std::int64_t ticks; const char* text; };
    const Case cases[] = {
        {0, "1970-01-01 00:00:00.0000000"},
        {10000000, "1970-01-01 00:00:01.0000000"},
        {16148343670891234, "2021-03-04 05:06:07.0891234"},
        {17092511999999999, "2024-02-29 23:59:59.9999999"},
        {-1, "1969-12-31 23:59:59.9999999"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatUtcTimestamp(c.ticks), c.text) << c.ticks;
}

// The date library's own "%F %T" is the reference.
TEST(UtcTimestamp, MatchesTheDateLibrarysFormat) {
    std::mt19937_64 random(42);
    for (int i = 0; i < 2000; ++i) {
        const std::int64_t ticks = static_cast<std::int64_t>(random() % 40000000000000000ULL);
        EXPECT_EQ(formatUtcTimestamp(ticks), date::format("%F %T", date::sys_time<Ticks>(Ticks(ticks))));
    }
}

TEST(UtcTimestamp, TicksRoundDown) {
    using namespace std::chrono;
    EXPECT_EQ(ticksSinceEpoch(system_clock::time_point(duration_cast<system_clock::duration>(seconds(3)))), 30000000);
}

}  // namespace
}  // namespace logging
