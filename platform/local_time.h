// Civil time and its link to the Unix timeline.
//
// The Linux PC keeps both of its clocks as instants on the Unix timeline
// (microseconds since 1970-01-01 00:00:00 UTC) and shows them to the client as
// local time, the way DOS showed its clock. The client's local time is that of
// a fixed offset from UTC, which converts by arithmetic alone; the system's
// zone (TZ) only matters for an RTC that keeps local time. These helpers
// convert between fields and instants and check what DOS and the CMOS clock
// accept as a time or a date.
#ifndef CHRONEX_PLATFORM_LOCAL_TIME_H_
#define CHRONEX_PLATFORM_LOCAL_TIME_H_

#include <cstdint>
#include <optional>

namespace chronex {

struct LocalTime {
  int year = 1970;  // full year
  int month = 1;    // 1 to 12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
};

// The same fields in a C library's or the kernel's broken-down time,
// `std::tm` or the RTC's `rtc_time`, which name them alike: years since
// 1900, months from 0. Seconds only; the microseconds are 0, and the other
// fields of the broken-down time are left 0.
template <typename BrokenDown>
[[nodiscard]] LocalTime fields_of(const BrokenDown& time) {
  LocalTime fields;
  fields.year = time.tm_year + 1900;
  fields.month = time.tm_mon + 1;
  fields.day = time.tm_mday;
  fields.hour = time.tm_hour;
  fields.minute = time.tm_min;
  fields.second = time.tm_sec;
  return fields;
}

template <typename BrokenDown>
[[nodiscard]] BrokenDown broken_down(const LocalTime& fields) {
  BrokenDown time{};
  time.tm_year = fields.year - 1900;
  time.tm_mon = fields.month - 1;
  time.tm_mday = fields.day;
  time.tm_hour = fields.hour;
  time.tm_min = fields.minute;
  time.tm_sec = fields.second;
  return time;
}

// The fields that a fixed zone `utc_offset_s` seconds ahead of UTC (negative
// west of Greenwich) shows at the Unix time `unix_us` (microseconds).
[[nodiscard]] LocalTime fields_in_zone(int64_t unix_us, int utc_offset_s);

// The Unix time in microseconds at which that fixed zone shows `time`. A
// fixed zone shows every time exactly once, so no daylight-saving change of
// any other zone can make this guess.
[[nodiscard]] int64_t unix_time_in_zone(const LocalTime& time, int utc_offset_s);

// The local time under TZ at the Unix time `unix_us` (microseconds).
[[nodiscard]] LocalTime local_time_of(int64_t unix_us);

// The Unix time in microseconds at which local time under TZ shows `time`.
// A time of day that the zone shows twice (the hour repeated when daylight
// time ends) is taken at the one of its two instants that lies nearer to
// `near_us`; one that the zone skips is taken as the C library takes it.
// None when the C library cannot place it.
[[nodiscard]] std::optional<int64_t> unix_time_of(const LocalTime& time, int64_t near_us);

// The system clock now, in microseconds since the Unix epoch.
[[nodiscard]] int64_t system_now_us();
// The same in nanoseconds.
[[nodiscard]] int64_t system_now_ns();

// What DOS accepts: a time of day 00:00:00.00 to 23:59:59.99, and a date
// from 1 January 1980 to 31 December 2099 that the month has.
[[nodiscard]] bool valid_time_of_day(int hour, int minute, int second, int hundredths);
[[nodiscard]] bool valid_date(int year, int month, int day);

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_LOCAL_TIME_H_
