// The countdown is worked out in whole days since 1970-01-01 (a Thursday),
// which makes both the Sunday rules and the days-to-go counts subtractions.
#include "sim/daylight_countdown.h"

#include <cstdint>

#include "common/time_units.h"
#include "sim/civil_time.h"

namespace chronex::sim {
namespace {

constexpr int kDaysAnnounced = 48;  // how far ahead a change is counted down

int64_t day_number(int year, int month, int day) {
  return to_micros(CivilTime{year, month, day, 0, 0, 0, 0}) / kMicrosPerDay;
}

// The day number of the n-th Sunday (1-based) of a month.
int64_t nth_sunday(int year, int month, int n) {
  const int64_t first = day_number(year, month, 1);
  const int64_t weekday = (first + 4) % 7;  // 0 = Sunday; day 0 was a Thursday
  return first + (7 - weekday) % 7 + 7 * (n - 1);
}

}  // namespace

int daylight_countdown(int year, int month, int day) {
  const int64_t today = day_number(year, month, day);
  const int64_t begins = nth_sunday(year, 3, 2);
  const int64_t ends = nth_sunday(year, 11, 1);
  if (today == begins) return 51;
  if (today < begins && begins - today <= kDaysAnnounced)
    return static_cast<int>(51 + begins - today);
  if (today == ends) return 1;
  if (today < ends && ends - today <= kDaysAnnounced) return static_cast<int>(1 + ends - today);
  if (today > begins && today < ends) return 50;
  return 0;
}

}  // namespace chronex::sim
