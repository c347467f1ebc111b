// The daylight-saving countdown on the days around both changes of two years.
#include "sim/daylight_countdown.h"

#include <gtest/gtest.h>

namespace chronex::sim {
namespace {

TEST(DaylightCountdownTest, CountsDownToBothChanges) {
  // In 2026 daylight time runs from Sunday 8 March to Sunday 1 November,
  // in 2027 from 14 March to 7 November.
  struct Case {
    int year, month, day;
    int countdown;
  };
  const Case cases[] = {
      {2026, 1, 1, 0},   {2026, 1, 18, 0},  {2026, 1, 19, 99}, {2026, 3, 7, 52},
      {2026, 3, 8, 51},  {2026, 3, 9, 50},  {2026, 9, 13, 50}, {2026, 9, 14, 49},
      {2026, 10, 31, 2}, {2026, 11, 1, 1},  {2026, 11, 2, 0},  {2026, 12, 15, 0},
      {2027, 3, 13, 52}, {2027, 3, 14, 51}, {2027, 11, 6, 2},  {2027, 11, 7, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(daylight_countdown(c.year, c.month, c.day), c.countdown)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

}  // namespace
}  // namespace chronex::sim
