// The line's time as the call's actions take it: the local second and the
// offset that names the zone to the PC must belong together, across a day
// and a daylight-saving change, and the arrival goes with them.
#include "client/line_time.h"

#include <gtest/gtest.h>

#include "testsupport/checked_lines.h"

namespace chronex {
namespace {

TEST(TimedLine, GivesTheLocalSecondAndItsOffsetTogether) {
  const struct {
    const char* what;
    const char* line;
    LocalZone zone;
    ReceivedTime local;
    int offset_s;
  } cases[] = {
      {"west of Greenwich, across midnight into the day before",
       "\r\n88-03-01 05:10:20 00*",
       {-7, 1},
       {88, 2, 29, 22, 10, 20, 100},
       -7 * 3600},
      {"the daylight-saving hour the countdown calls for",
       "\r\n88-07-05 12:00:00 20#",
       {-7, 1},
       {88, 7, 5, 6, 0, 0, 20},
       -6 * 3600},
      {"the same line with daylight saving off",
       "\r\n88-07-05 12:00:00 20#",
       {-7, 0},
       {88, 7, 5, 5, 0, 0, 20},
       -7 * 3600},
      {"east, into the next year",
       "\r\n26-12-31 23:30:00 00*",
       {2, 0},
       {127, 1, 1, 1, 30, 0, 100},
       2 * 3600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TimeCodeVerdict verdict = verdict_in_steady_run(c.line);
    ASSERT_TRUE(verdict.usable()) << verdict.reason;
    const TimedLine timed = timed_line(verdict, c.zone, '#');
    ASSERT_TRUE(timed.usable());
    const LineTime& t = *timed.time;
    EXPECT_EQ(t.utc.hour, verdict.time.hour);
    EXPECT_EQ(t.utc.day, verdict.time.day);
    EXPECT_EQ(t.local.year, c.local.year);
    EXPECT_EQ(t.local.month, c.local.month);
    EXPECT_EQ(t.local.day, c.local.day);
    EXPECT_EQ(t.local.hour, c.local.hour);
    EXPECT_EQ(t.local.minute, c.local.minute);
    EXPECT_EQ(t.local.second, c.local.second);
    EXPECT_EQ(t.utc_offset_s, c.offset_s);
    EXPECT_EQ(t.arrival.monotonic_ns, verdict.on_time.monotonic_ns);
    EXPECT_EQ(t.arrival.system_ns, verdict.on_time.system_ns);
    EXPECT_EQ(t.on_time_mark, '#');
  }
}

// A line the check refused has no time for any action to use, whatever was
// wrong with it.
TEST(TimedLine, HasNoTimeForALineTheCheckRefuses) {
  for (const RefusedLine& refused : refused_lines()) {
    const TimedLine timed = timed_line(refused.verdict, {-7, 1});
    EXPECT_FALSE(timed.usable()) << refused.what;
    EXPECT_EQ(timed.verdict.reason, refused.verdict.reason) << refused.what;
  }
}

}  // namespace
}  // namespace chronex
