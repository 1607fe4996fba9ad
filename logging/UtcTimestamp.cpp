// Time stamps without the standard stream library: the date library's calendar, our digits.
#include "logging/UtcTimestamp.h"

#include <date/date.h>

namespace logging {
namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

// Pads on the left with zeros up to width and never cuts: 7 with width 2 gives "07", 12345 with
// width 4 stays "12345".
void appendDigits(std::string& out, long long value, std::size_t width) {
    const std::string digits = std::to_string(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

}  // namespace

std::int64_t ticksSinceEpoch(std::chrono::system_clock::time_point time) {
    // floor, not duration_cast, which rounds towards zero: 150 ns before the epoch is -1.5 ticks
    // and must give -2.
    return date::floor<Ticks>(time.time_since_epoch()).count();
}

std::string formatUtcTimestamp(std::int64_t ticksSinceEpoch) {
    const date::sys_time<Ticks> time{Ticks(ticksSinceEpoch)};
    // Rounding down to midnight keeps the rest of the day non-negative before 1970 too: tick -1
    // falls on 1969-12-31, 863999999999 ticks into it, and prints as 23:59:59.9999999.
    const date::sys_days day = date::floor<date::days>(time);
    const date::year_month_day ymd(day);
    const long long ticks = (time - day).count();
    std::string out;
    appendDigits(out, static_cast<int>(ymd.year()), 4);
    out += '-';
    appendDigits(out, static_cast<unsigned>(ymd.month()), 2);
    out += '-';
    appendDigits(out, static_cast<unsigned>(ymd.day()), 2);
    out += ' ';
    // The rest is less than one day, so the hours need no modulo.
    appendDigits(out, ticks / 36000000000LL, 2);
    out += ':';
    appendDigits(out, ticks / 600000000LL % 60, 2);
    out += ':';
    appendDigits(out, ticks / 10000000LL % 60, 2);
    out += '.';
    appendDigits(out, ticks % 10000000LL, 7);
    return out;
}

}  // namespace logging
