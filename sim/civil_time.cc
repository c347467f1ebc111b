// Calendar arithmetic by whole days: a date is turned into the number of days
// since 1970-01-01 with the usual era-based count of the Gregorian calendar
// (400-year eras starting on 1 March, so the leap day falls at an era year's
// end), and back.
//
// The client has a calendar of its own (common/calendar.h). The
// simulated machine and service keep this one on purpose: written apart, the
// two check each other in every simulated call instead of sharing a mistake.
#include "sim/civil_time.h"

#include "common/time_units.h"

namespace chronex::sim {
namespace {

// Days since 1970-01-01 of the given date; negative before it.
int64_t days_from_civil(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The date `days` days after 1970-01-01, into `time`'s date fields.
void civil_from_days(int64_t days, CivilTime* time) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_index = (5 * day_of_year + 2) / 153;
  time->day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
  time->month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
  time->year = static_cast<int>(year_of_era + era * 400 + (time->month <= 2));
}

// Floor division, for instants before 1970.
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

int64_t to_micros(const CivilTime& time) {
  const int64_t seconds = (int64_t{time.hour} * 60 + time.minute) * 60 + time.second;
  return days_from_civil(time.year, time.month, time.day) * kMicrosPerDay +
         seconds * kMicrosPerSecond + time.microsecond;
}

CivilTime from_micros(int64_t micros) {
  const int64_t days = floor_div(micros, kMicrosPerDay);
  int64_t rest = micros - days * kMicrosPerDay;
  CivilTime time;
  civil_from_days(days, &time);
  time.microsecond = static_cast<int>(rest % kMicrosPerSecond);
  rest /= kMicrosPerSecond;
  time.second = static_cast<int>(rest % 60);
  time.minute = static_cast<int>(rest / 60 % 60);
  time.hour = static_cast<int>(rest / 3600);
  return time;
}

}  // namespace chronex::sim
