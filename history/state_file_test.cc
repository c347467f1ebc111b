#include "history/state_file.h"

#include <gtest/gtest.h>

#include "history/utc.h"

namespace chronex {
namespace {

TEST(StateFile, ReadsTheLoggedCallsAndPassesOverTheRest) {
  const std::optional<StateFile> state = parse_state_file(
      "chronex-state 1\n"
      "last-call 2026-12-19T01:00:30Z 2026-12-19T01:01:05Z 0\n"
      "last-summary 15 lines, clocks set, log written\n"
      "logged 2026-12-18T01:00:31Z -0.370000 -900 computer+cmos\n"
      "logged 2026-12-19T01:00:31Z +0.012345 - computer\n"
      "logged 2026-12-19T01:00:31Z +0.1 0 none\n"
      "logged 2026-12-19T01:00:31 +0.1 0 none\n"    // no Z
      "logged 2026-12-19T01:00:32Z +0.1 +0 cmos\n"  // the computer clock refused
      "logged 2026-12-19T01:00:31Z +0.1 0 rtc\n"    // no such setting
      "logged 2026-12-19T01:00:31Z 0.1s 0 none\n"   // a unit
      "logged 2026-12-19T01:00:31Z +0.1 0\n"        // a field short
      "a-later-key with words\n");
  ASSERT_TRUE(state);
  ASSERT_EQ(state->logged.size(), 4u);
  EXPECT_FALSE(state->logged[3].set_computer);
  EXPECT_TRUE(state->logged[3].set_cmos);
  EXPECT_EQ(state->logged[0].utc, utc_seconds(2026, 12, 18, 1, 0, 31));
  EXPECT_DOUBLE_EQ(*state->logged[0].computer, -0.37);
  EXPECT_DOUBLE_EQ(*state->logged[0].cmos, -900);
  EXPECT_TRUE(state->logged[0].set_computer);
  EXPECT_TRUE(state->logged[0].set_cmos);
  EXPECT_FALSE(state->logged[1].cmos);
  EXPECT_TRUE(state->logged[1].set_computer);
  EXPECT_FALSE(state->logged[1].set_cmos);
  EXPECT_FALSE(state->logged[2].set_computer);
  EXPECT_EQ(state->unreadable_lines, (std::vector<int>{7, 9, 10, 11}));
}

TEST(StateFile, OnlyItsOwnKindAndVersion) {
  EXPECT_FALSE(parse_state_file(""));
  EXPECT_FALSE(parse_state_file("chronex-state 2\nlogged 2026-12-19T01:00:31Z +0.1 0 none\n"));
  EXPECT_FALSE(parse_state_file("26-12-19 01:00:30     0.00s    41.00s\r\n"));
  EXPECT_TRUE(parse_state_file("chronex-state 1\n"));
}

}  // namespace
}  // namespace chronex
