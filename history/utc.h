// UTC instants as whole or fractional seconds since 1970, and the civil
// dates and times they are read from and shown as. Only UTC is handled here:
// a site's own zone is applied by the caller, in whole hours.
#ifndef CHRONEX_HISTORY_UTC_H_
#define CHRONEX_HISTORY_UTC_H_

#include <cstdint>
#include <optional>
#include <string>

namespace chronex {

// Seconds since 1970-01-01 00:00:00 UTC of a civil date and time read as UTC.
// Fields out of their ranges are carried (hour 24 is the next day's 0).
[[nodiscard]] int64_t utc_seconds(int year, int month, int day, int hour, int minute, int second);

// "2026-12-19 01:00:30": a four-digit year, the seconds whole.
[[nodiscard]] std::string utc_stamp(int64_t seconds);

// "2026-12-19T01:00:30Z" read back; none for anything else.
[[nodiscard]] std::optional<int64_t> parse_iso_utc(const std::string& text);

// "2026-12-19 01:00:30" or "2026-12-19 01:00:30.123456", as chrony's logs
// write their times, in seconds with the fraction; none for anything else.
[[nodiscard]] std::optional<double> parse_log_utc(const std::string& date, const std::string& time);

// A span of seconds in the largest units that say it plainly:
// "35 s", "12 min 5 s", "5 h 02 min", "3 d 04 h".
[[nodiscard]] std::string span_text(double seconds);

}  // namespace chronex

#endif  // CHRONEX_HISTORY_UTC_H_
