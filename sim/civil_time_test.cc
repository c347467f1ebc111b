// Calendar arithmetic: instants before and after 1970, leap days, century
// years and the turn of a year.
#include "sim/civil_time.h"

#include <gtest/gtest.h>

#include "common/time_units.h"

namespace chronex::sim {
namespace {

TEST(CivilTimeTest, ConvertsBothWays) {
  struct Case {
    CivilTime time;
    int64_t micros;
  };
  // The -1 row is the last microsecond of 1969: from_micros has to round the day down to -1, since
  // truncating to day 0 would leave a negative time of day.
  const Case cases[] = {
      {{1970, 1, 1, 0, 0, 0, 0}, 0},
      {{1970, 1, 1, 0, 0, 1, 5}, 1'000'005},
      {{1969, 12, 31, 23, 59, 59, 999'999}, -1},
      {{1988, 2, 29, 22, 10, 20, 0}, 573'171'020'000'000},
      {{2000, 3, 1, 0, 0, 0, 0}, 951'868'800'000'000},
      {{2026, 12, 15, 17, 2, 57, 0}, 1'797'354'177'000'000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_micros(c.time), c.micros) << c.micros;
    const CivilTime back = from_micros(c.micros);
    // Converting back compares the whole instant at once, so a wrong minute shows up here too.
    EXPECT_EQ(to_micros(back), c.micros);
    EXPECT_EQ(back.year, c.time.year);
    EXPECT_EQ(back.month, c.time.month);
    EXPECT_EQ(back.day, c.time.day);
    EXPECT_EQ(back.hour, c.time.hour);
    EXPECT_EQ(back.second, c.time.second);
    EXPECT_EQ(back.microsecond, c.time.microsecond);
  }
}

TEST(CivilTimeTest, DaysRollOverMonthsAndYears) {
  constexpr int64_t kDay = 86'400'000'000;
  // 1988 divides by 4, so the day after 28 February is the 29th, which month * 100 + day packs as
  // 229.
  const CivilTime leap = from_micros(to_micros({1988, 2, 28, 12, 0, 0, 0}) + kDay);
  EXPECT_EQ(leap.month * 100 + leap.day, 229);
  const CivilTime common = from_micros(to_micros({1989, 2, 28, 12, 0, 0, 0}) + kDay);
  EXPECT_EQ(common.month * 100 + common.day, 301);
  // 1900 divides by 100 but not by 400, so it has no leap day and the result is 1 March.
  const CivilTime century = from_micros(to_micros({1900, 2, 28, 12, 0, 0, 0}) + kDay);
  EXPECT_EQ(century.month * 100 + century.day, 301);
  // One second past 23:59:59 has to carry through every field up to the year.
  const CivilTime new_year =
      from_micros(to_micros({1999, 12, 31, 23, 59, 59, 0}) + kMicrosPerSecond);
  EXPECT_EQ(new_year.year, 2000);
  EXPECT_EQ(new_year.month * 100 + new_year.day, 101);
  EXPECT_EQ(new_year.hour, 0);
}

}  // namespace
}  // namespace chronex::sim
