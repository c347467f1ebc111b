// A clock reading minus the service's time, in the largest unit it exceeds.
//
// The running difference is a 32-bit float: each step works in double
// precision and stores its result back rounded to 32 bits. Within the range
// reported in seconds (under 11 minutes, in hundredths) that rounding never
// changes a printed value or a tick count.
#include <array>

#include "client/clock_comparison.h"

namespace chronex {
namespace {

// Days of a common year before the first of each month; index 0 is no month.
constexpr std::array<int, 13> kDaysBeforeMonth = {0,   0,   31,  59,  90,  120, 151,
                                                  181, 212, 243, 273, 304, 334};

// Days from 1 January 1900 (day 1) to the given date. A year whose two low
// bits are 0 is a leap year, which holds from 1901 to 2099. A month that is
// no month counts no days, so a wild clock cannot reach past the table.
// Years since 1900 are never negative here.
int days_since_1900(int year, int month, int day) {
  const bool known_month = month >= 1 && month <= 12;
  const int leap_day = (year & 3) == 0 && month > 2 ? 1 : 0;
  return 365 * year + (year + 3) / 4 + (known_month ? kDaysBeforeMonth[month] : 0) + leap_day + day;
}

}  // namespace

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
