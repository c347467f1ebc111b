#include "client/clock_difference.h"

#include <gtest/gtest.h>

namespace chronex {
namespace {

ClockReading reading(int year, int month, int day, int hour, int minute, int second,
                     int hundredths) {
  return {static_cast<int16_t>(year),      static_cast<int16_t>(month),
          static_cast<int16_t>(day),       static_cast<int16_t>(hour),
          static_cast<int16_t>(minute),    static_cast<int16_t>(second),
          static_cast<int16_t>(hundredths)};
}

ReceivedTime received(int year, int month, int day, int hour, int minute, int second) {
  return {static_cast<int16_t>(year),
          static_cast<int16_t>(month),
          static_cast<int16_t>(day),
          static_cast<int16_t>(hour),
          static_cast<int16_t>(minute),
          static_cast<int16_t>(second),
          100};
}

struct Case {
  ClockReading clock;
  ReceivedTime service;
  Unit unit;
  float value;  // exactly as the float steps give it
};

void expect_differences(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    const Difference d = clock_difference(c->clock, c->service);
    const ClockReading& r = c->clock;
    EXPECT_EQ(unit_word(d.unit), std::string(unit_word(c->unit)))
        << r.year << "-" << r.month << "-" << r.day << " " << r.hour << ":" << r.minute << ":"
        << r.second << "." << r.hundredths;
    EXPECT_EQ(d.value, c->value) << r.year << "-" << r.month << "-" << r.day << " " << r.hour << ":"
                                 << r.minute << ":" << r.second << "." << r.hundredths;
  }
}

TEST(ClockDifference, ChoosesTheLargestUnitTheDifferenceExceeds) {
  const ReceivedTime t = received(88, 2, 26, 10, 30, 5);
  const Case cases[] = {
      // 1 day 23 hours: whole days, the hours left out.
      {reading(88, 2, 28, 9, 30, 5, 0), t, Unit::kDays, 2},
      // 2 hours 59 minutes: whole hours.
      {reading(88, 2, 26, 13, 29, 5, 0), t, Unit::kHours, 3},
      // Exactly one day is not above one: hours.
      {reading(88, 2, 27, 10, 30, 5, 0), t, Unit::kHours, 24},
      {reading(88, 2, 25, 10, 30, 5, 0), t, Unit::kHours, -24},
      // Exactly two hours is not above two: minutes.
      {reading(88, 2, 26, 12, 30, 5, 0), t, Unit::kMinutes, 120},
      {reading(88, 2, 26, 8, 31, 0, 0), t, Unit::kMinutes, -119},
      // Exactly ten minutes is not above ten: seconds.
      {reading(88, 2, 26, 10, 40, 5, 0), t, Unit::kSeconds, 600},
      {reading(88, 2, 26, 10, 41, 5, 0), t, Unit::kMinutes, 11},
      {reading(88, 2, 26, 10, 20, 5, 0), t, Unit::kSeconds, -600},
      // Seconds carry the hundredths, rounded to a float.
      {reading(88, 2, 26, 10, 30, 7, 14), t, Unit::kSeconds, 2.14f},
      {reading(88, 2, 26, 10, 30, 5, 5), t, Unit::kSeconds, 0.05f},
      {reading(88, 2, 26, 10, 30, 5, 6), t, Unit::kSeconds, 0.06f},
      {reading(88, 2, 26, 10, 30, 5, 0), t, Unit::kSeconds, 0},
      {reading(88, 2, 26, 10, 30, 0, 0), t, Unit::kSeconds, -5},
      {reading(88, 2, 26, 10, 30, 3, 0), t, Unit::kSeconds, -2},
      // The leap day of the reading's date: 59 - 31 + 1 - 26 + 1.
      {reading(88, 3, 1, 10, 30, 5, 0), t, Unit::kDays, 4},
  };
  expect_differences(std::begin(cases), std::end(cases));
}

TEST(ClockDifference, CountsTheCalendarDaysAcrossYears) {
  const Case cases[] = {
      // A second past midnight of New Year is a second, not 23 hours slow.
      {reading(89, 1, 1, 0, 0, 0, 0), received(88, 12, 31, 23, 59, 59), Unit::kSeconds, 1},
      {reading(88, 12, 31, 23, 59, 59, 0), received(89, 1, 1, 0, 0, 0), Unit::kSeconds, -1},
      {reading(100, 1, 1, 0, 0, 0, 50), received(99, 12, 31, 23, 59, 59), Unit::kSeconds, 1.5f},
      // A year that holds 29 February 1988 has 366 days, one without 365.
      {reading(89, 1, 1, 0, 0, 0, 0), received(88, 1, 1, 0, 0, 0), Unit::kDays, 366},
      {reading(89, 3, 1, 0, 0, 0, 0), received(88, 3, 1, 0, 0, 0), Unit::kDays, 365},
      // A CMOS clock still in 1999 against today's service.
      {reading(99, 12, 15, 10, 0, 0, 0), received(126, 12, 15, 10, 0, 0), Unit::kDays, -9862},
  };
  expect_differences(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace chronex
