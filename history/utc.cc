/*
 * Converts between civil UTC fields and seconds since 1970, and words a span of seconds. Both
 * parsers follow one path: sscanf splits the text, the count of characters consumed shows that
 * nothing is left over, in_range checks the fields, and utc_seconds does the arithmetic. No state
 * is kept between calls.
 */
#include "history/utc.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "common/time_units.h"

namespace chronex {

int64_t utc_seconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // timegm reads the fields as UTC, where mktime would apply the machine's own zone, and it
  // carries overflow: 23:59:60 becomes 00:00:00 of the next day.
  return static_cast<int64_t>(timegm(&fields));
}

std::string utc_stamp(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm fields{};
  gmtime_r(&time, &fields);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", fields.tm_year + 1900,
                fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
  return text;
}

namespace {

// Year, month, day, hour, minute, second in their ranges (a leap second's 60
// allowed, as chrony may log one).
bool in_range(int year, int month, int day, int hour, int minute, int second) {
  return year >= 1900 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 &&
         hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60;
}

}  // namespace

std::optional<int64_t> parse_iso_utc(const std::string& text) {
  int year, month, day, hour, minute, second, end = 0;
  // The widths are upper limits, so a one-digit month would pass sscanf; the length of 20 rules
  // that out. When the Z does not match, sscanf still returns 6 but end stays 0, which rejects the
  // text.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &year, &month, &day, &hour, &minute,
                  &second, &end) != 6 ||
      end != static_cast<int>(text.size()) || text.size() != 20 ||
      !in_range(year, month, day, hour, minute, second)) {
    return std::nullopt;
  }
  return utc_seconds(year, month, day, hour, minute, second);
}

std::optional<double> parse_log_utc(const std::string& date, const std::string& time) {
  int year, month, day, hour, minute, end = 0;
  double second = 0;
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &end) != 3 ||
      end != static_cast<int>(date.size())) {
    return std::nullopt;
  }
  end = 0;
  // The seconds' range is written negated so that a NaN, which %lf accepts, fails too. They are
  // checked here with their fraction, so in_range gets 0 for them.
  if (std::sscanf(time.c_str(), "%2d:%2d:%lf%n", &hour, &minute, &second, &end) != 3 ||
      end != static_cast<int>(time.size()) || !(second >= 0 && second < 61) ||
      !in_range(year, month, day, hour, minute, 0)) {
    return std::nullopt;
  }
  const double whole = std::floor(second);
  return static_cast<double>(utc_seconds(year, month, day, hour, minute, static_cast<int>(whole))) +
         (second - whole);
}

std::string span_text(double seconds) {
  const bool negative = seconds < 0;
  int64_t s = std::llround(std::fabs(seconds));
  // Shown to the minute from an hour on, to the hour from a day on: rounded.
  constexpr int64_t kHalfHour = kSecondsPerHour / 2, kHalfMinute = kSecondsPerMinute / 2;
  // Rounding comes before the unit is chosen, so a value just short of a unit moves up to it: 3570
  // s becomes 3600 and shows as "1 h 00 min", and 84600 s becomes a whole day, "1 d 00 h".
  if (s >= kSecondsPerDay - kHalfHour) {
    s = (s + kHalfHour) / kSecondsPerHour * kSecondsPerHour;
  } else if (s >= kSecondsPerHour - kHalfMinute) {
    s = (s + kHalfMinute) / kSecondsPerMinute * kSecondsPerMinute;
  }
  char text[64];
  if (s < kSecondsPerMinute) {
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(s));
  } else if (s < kSecondsPerHour) {
    std::snprintf(text, sizeof text, "%lld min %lld s",
                  static_cast<long long>(s / kSecondsPerMinute),
                  static_cast<long long>(s % kSecondsPerMinute));
  } else if (s < kSecondsPerDay) {
    std::snprintf(text, sizeof text, "%lld h %02lld min",
                  static_cast<long long>(s / kSecondsPerHour),
                  static_cast<long long>(s % kSecondsPerHour / kSecondsPerMinute));
  } else {
    std::snprintf(text, sizeof text, "%lld d %02lld h", static_cast<long long>(s / kSecondsPerDay),
                  static_cast<long long>(s % kSecondsPerDay / kSecondsPerHour));
  }
  // The sign was set aside so that the divisions work on a magnitude: -90 gives "-1 min 30 s".
  return negative ? "-" + std::string(text) : text;
}

}  // namespace chronex
