// A clock reading minus the service's time, in the largest unit it exceeds.
//
// The running difference is a 32-bit float: each step works in double
// precision and stores its result back rounded to 32 bits. Within the range
// reported in seconds (under 11 minutes, in hundredths) that rounding never
// changes a printed value or a tick count.
#include "client/clock_difference.h"

#include "common/calendar.h"
#include "common/time_units.h"

namespace chronex {
namespace {

// Days from 1 January 1900 (day 1) to the given date, for years since 1900
// that are never negative here. A month that is no month counts only a leap
// year's 29 February when it is past 2, so a wild clock cannot reach past
// the calendar.
int days_since_1900(int year, int month, int day) {
  const int full_year = 1900 + year;
  const bool known_month = month >= 1 && month <= 12;
  const long long first_of_year = days_from_civil(full_year, 1, 1) - days_from_civil(1900, 1, 1);
  const long long before_month =
      known_month ? days_from_civil(full_year, month, 1) - days_from_civil(full_year, 1, 1)
                  : (month > 2 && is_leap_year(full_year) ? 1 : 0);
  return static_cast<int>(first_of_year + before_month + day);
}

struct UnitNames {
  char letter;
  const char* word;
};

UnitNames names_of(Unit unit) {
  switch (unit) {
    case Unit::kDays:
      return {'d', "days"};
    case Unit::kHours:
      return {'h', "hours"};
    case Unit::kMinutes:
      return {'m', "minutes"};
    case Unit::kSeconds:
      break;
  }
  return {'s', "seconds"};
}

}  // namespace

char unit_letter(Unit unit) { return names_of(unit).letter; }

const char* unit_word(Unit unit) { return names_of(unit).word; }

int64_t clock_offset_us(const ClockReading& reading, const ReceivedTime& received) {
  const int64_t days = days_since_1900(reading.year, reading.month, reading.day) -
                       days_since_1900(received.year, received.month, received.day);
  const int64_t seconds =
      ((days * 24 + reading.hour - received.hour) * 60 + reading.minute - received.minute) * 60 +
      reading.second - received.second;
  return seconds * kMicrosPerSecond + reading.hundredths * kMicrosPerHundredth;
}

Difference clock_difference(const ClockReading& reading, const ReceivedTime& received) {
  // Counting true calendar days keeps a difference across the turn of a year
  // right: 1 January just after midnight is a second fast against 31
  // December just before it, not a day slow.
  float d = static_cast<float>(days_since_1900(reading.year, reading.month, reading.day) -
                               days_since_1900(received.year, received.month, received.day));
  if (d > 1 || d < -1) return {Unit::kDays, d};
  d = static_cast<float>(static_cast<double>(d) * 24 + reading.hour - received.hour);
  if (d > 2 || d < -2) return {Unit::kHours, d};
  d = static_cast<float>(static_cast<double>(d) * 60 + reading.minute - received.minute);
  if (d > 10 || d < -10) return {Unit::kMinutes, d};
  d = static_cast<float>(static_cast<double>(d) * 60 + reading.second - received.second +
                         reading.hundredths * 0.01);
  return {Unit::kSeconds, d};
}

}  // namespace chronex
