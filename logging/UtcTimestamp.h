// The time stamp of a log line: UTC in 100-nanosecond units.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace logging {

// 100-ns ticks since 1970-01-01 00:00:00 UTC, rounded down.
std::int64_t ticksSinceEpoch(std::chrono::system_clock::time_point time);

// "YYYY-MM-DD HH:MM:SS.fffffff": the date, the 24-hour time and seven digits of the
// fraction of the second, as "%F %T" prints a time in 100-ns units.
std::string formatUtcTimestamp(std::int64_t ticksSinceEpoch);

}  // namespace logging
