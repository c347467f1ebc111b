/*
 * Feeds whole state texts to parse_state_file and checks the calls, flags and skipped-line count
 * it returns, then which first lines it accepts.
 */
#include "history/state_file.h"

#include <gtest/gtest.h>

#include "history/utc.h"

namespace chronex {
namespace {

// What chronex-history takes from the state file's reader: seconds, and the
// settings of the two clocks.
TEST(StateFile, TheLoggedCallsInSecondsWithWhatEachSet) {
  const Result<StateFile> state = parse_state_file(
      "chronex-state 1\n"
      "last-call 2026-12-19T01:00:30Z 2026-12-19T01:01:05Z 0\n"
      "last-summary call of 35 s: 15 lines, clocks set, log written\n"
      "logged 2026-12-18T01:00:31Z -0.370000 -900 computer+cmos\n"
      "logged 2026-12-19T01:00:31Z +0.012345 - computer\n"
      "logged 2026-12-19T01:00:32Z +0.100000 +0 cmos\n"
      "logged 2026-12-19T01:00:33Z +0.100000 +0 none\n"
      "logged 2026-12-19T01:00:34Z +0.100000 +0 rtc\n");
  ASSERT_TRUE(state.ok()) << state.failure().why;
  // Stops here on a wrong count, as the checks below index the vector.
  ASSERT_EQ(state->logged.size(), 4u);
  EXPECT_EQ(state->logged[0].utc, utc_seconds(2026, 12, 18, 1, 0, 31));
  EXPECT_DOUBLE_EQ(*state->logged[0].computer, -0.37);
  EXPECT_DOUBLE_EQ(*state->logged[0].cmos, -900);
  EXPECT_TRUE(state->logged[0].set_computer && state->logged[0].set_cmos);
  EXPECT_DOUBLE_EQ(*state->logged[1].computer, 0.012345);
  // The "-" in the CMOS column means not read, unlike the "+0" of the later lines, which is a
  // reading.
  EXPECT_FALSE(state->logged[1].cmos);
  EXPECT_TRUE(state->logged[1].set_computer && !state->logged[1].set_cmos);
  // The computer clock refused its setting, the CMOS clock took it.
  EXPECT_TRUE(!state->logged[2].set_computer && state->logged[2].set_cmos);
  EXPECT_TRUE(!state->logged[3].set_computer && !state->logged[3].set_cmos);
  // Only the last line counts, as "rtc" is no known setting; last-call and last-summary are not
  // taken for unreadable.
  EXPECT_EQ(state->unreadable_lines, 1);
}

TEST(StateFile, OnlyItsOwnKindAndVersion) {
  const Result<StateFile> newer = parse_state_file("chronex-state 2\n");
  ASSERT_FALSE(newer.ok());
  EXPECT_NE(newer.failure().why, "");
  EXPECT_FALSE(parse_state_file("26-12-19 01:00:30     0.00s    41.00s\r\n").ok());
  // The header with no calls after it is a valid state, with an empty list.
  EXPECT_TRUE(parse_state_file("chronex-state 1\n").ok());
}

}  // namespace
}  // namespace chronex
