#include "platform/local_time.h"

#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include "common/calendar.h"
#include "common/time_units.h"

namespace chronex {
namespace {

// Floor division, so that instants before the epoch keep a microsecond part
// from 0 to 999 999.
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The fields of a broken-down time, with the microseconds of `unix_us`.
LocalTime fields_with_micros(const std::tm& tm, int64_t unix_us) {
  const int64_t seconds = floor_div(unix_us, kMicrosPerSecond);
  LocalTime local = fields_of(tm);
  local.microsecond = static_cast<int>(unix_us - seconds * kMicrosPerSecond);
  return local;
}

}  // namespace

LocalTime fields_in_zone(int64_t unix_us, int utc_offset_s) {
  const int64_t shifted_us = unix_us + int64_t{utc_offset_s} * kMicrosPerSecond;
  const time_t t = static_cast<time_t>(floor_div(shifted_us, kMicrosPerSecond));
  std::tm tm{};
  gmtime_r(&t, &tm);
  return fields_with_micros(tm, shifted_us);
}

int64_t unix_time_in_zone(const LocalTime& time, int utc_offset_s) {
  std::tm tm = broken_down<std::tm>(time);
  const int64_t shifted = static_cast<int64_t>(timegm(&tm));
  return (shifted - utc_offset_s) * kMicrosPerSecond + time.microsecond;
}

LocalTime local_time_of(int64_t unix_us) {
  const time_t t = static_cast<time_t>(floor_div(unix_us, kMicrosPerSecond));
  std::tm tm{};
  localtime_r(&t, &tm);
  return fields_with_micros(tm, unix_us);
}

std::optional<int64_t> unix_time_of(const LocalTime& time, int64_t near_us) {
  // mktime guesses which pass of a repeated hour is meant from tm_isdst, or
  // from its own last call when that is -1. Both passes are asked for
  // instead, and those that show `time` again are the candidates.
  bool found = false;
  int64_t best_us = 0;
  for (const int daylight : {0, 1, -1}) {
    std::tm tm = broken_down<std::tm>(time);
    tm.tm_isdst = daylight;
    const time_t t = mktime(&tm);
    // -1 is also the last second of 1969, which no clock here is set to.
    if (t == static_cast<time_t>(-1)) continue;
    const int64_t t_us = static_cast<int64_t>(t) * kMicrosPerSecond + time.microsecond;
    const LocalTime shown = local_time_of(t_us);
    const bool shows_it = shown.year == time.year && shown.month == time.month &&
                          shown.day == time.day && shown.hour == time.hour &&
                          shown.minute == time.minute && shown.second == time.second;
    // A time the zone skips shows nowhere: the C library's own guess.
    if (!shows_it && (daylight != -1 || found)) continue;
    if (!found || std::llabs(t_us - near_us) < std::llabs(best_us - near_us)) best_us = t_us;
    found = true;
  }
  if (!found) return std::nullopt;
  return best_us;
}

int64_t system_now_us() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * kMicrosPerSecond + now.tv_nsec / kNanosPerMicro;
}

int64_t system_now_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

bool valid_time_of_day(int hour, int minute, int second, int hundredths) {
  return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
         hundredths >= 0 && hundredths <= 99;
}

bool valid_date(int year, int month, int day) {
  return year >= 1980 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 &&
         day <= days_in_month(year, month);
}

}  // namespace chronex
