/*
 * Checks the leap-year rule, February's length and the day count from 1970 against fixed dates.
 */
#include "common/calendar.h"

#include <gtest/gtest.h>

namespace chronex {
namespace {

TEST(Calendar, LeapYearsOfTheGregorianRule) {
  struct Case {
    int year;
    bool leap;
  };
  for (const Case& c : {Case{1900, false}, Case{1980, true}, Case{1999, false}, Case{2000, true},
                        Case{2024, true}, Case{2079, false}, Case{2100, false}, Case{2400, true}}) {
    EXPECT_EQ(is_leap_year(c.year), c.leap) << c.year;
    EXPECT_EQ(days_in_month(c.year, 2), c.leap ? 29 : 28) << c.year;
  }
}

TEST(Calendar, DaysFromTheEpoch) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  // 2100 is no leap year, so 1 March follows 28 February directly.
  EXPECT_EQ(days_from_civil(2100, 3, 1) - days_from_civil(2100, 2, 28), 1);
  // 70 years of 365 days plus 17 leap days make 25567.
  EXPECT_EQ(days_from_civil(1900, 1, 1), -25567);
}

}  // namespace
}  // namespace chronex
