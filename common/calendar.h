// The calendar both the client and the Linux PC count in: the proleptic
// Gregorian calendar, with its one leap-year rule. Years are full years
// (2026, not 126). The simulation keeps a calendar of its own on purpose, so
// that a fault here cannot hide behind the same fault in what checks it.
#ifndef CHRONEX_COMMON_CALENDAR_H_
#define CHRONEX_COMMON_CALENDAR_H_

namespace chronex {

// Whether `year` has a 29 February.
[[nodiscard]] constexpr bool is_leap_year(long long year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The days of `month` (1 to 12) of `year`.
[[nodiscard]] constexpr int days_in_month(long long year, int month) {
  constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kLengths[month - 1];
}

// Days from 1970-01-01 to the date `year`-`month`-`day` (`month` 1 to 12),
// negative before it.
[[nodiscard]] constexpr long long days_from_civil(long long year, int month, int day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long year_of_era = year - era * 400;
  const long long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

}  // namespace chronex

#endif  // CHRONEX_COMMON_CALENDAR_H_
