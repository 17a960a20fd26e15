#pragma once
/// The server's clock and the periods of the leaderboard windows. The clock is the system's UTC time;
/// a test may set it instead (TestClock, below): never in production.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/Storage.h"

namespace server {

/// Now, in microseconds since the Unix epoch. When the environment variable RINGGUARD_TEST_CLOCK_FILE
/// names a file (tests only), its first line is now instead: an ISO time "2027-01-03T23:59:59Z" or
/// Unix seconds; the file is read again whenever it changes.
Micros Now();

/// The day (yyyymmdd) and ISO week (yyyyww of the ISO week-year) of a time, both UTC.
std::int32_t DayOf(Micros t);
std::int32_t WeekOf(Micros t);
/// The period of `window` that contains `t`.
Period PeriodOf(Window window, Micros t);

/// "2027-01-03" as a day number since the epoch; nullopt for anything else (strictly yyyy-mm-dd, a real
/// date, years 1970..9999).
std::optional<std::int64_t> ParseDate(std::string_view text);
/// "2027-01-03T12:00:00.000000Z", for answers.
std::string IsoTime(Micros t);

}  // namespace server
