#include "history/calls.h"

#include <gtest/gtest.h>

#include "common/time_units.h"
#include "history/utc.h"

namespace chronex {
namespace {

const SiteZone kUtc{0, false, false};
const SiteZone kMountain{-7, true, false};

LoggedCall logged(int64_t utc, std::optional<double> computer, std::optional<double> cmos,
                  bool set_computer, bool set_cmos) {
  return {utc, computer, cmos, set_computer, set_cmos};
}

const int64_t kDay1 = utc_seconds(2026, 12, 1, 0, 10, 5);
constexpr int64_t kHalfDay = 43200;

TEST(Calls, RatesFollowTheSettingOfTheCallBeforeAndOnlyKnownCalls) {
  // A line from before chronex.state, then three calls it knows, each of
  // which set both clocks; the clock gains 0.35 s a day.
  const std::string log =
      "26-12-01 00:10:05    -3.00d    41.00s\r\n"
      "26-12-01 12:10:05     0.18s     0.00s\r\n"
      "26-12-02 00:10:05     0.18s    -1.00s\r\n"
      "26-12-02 12:10:05     0.17s     0.00\r\n";
  StateFile state;
  state.logged = {logged(kDay1 + kHalfDay, 0.1751, 0, true, true),
                  logged(kDay1 + 2 * kHalfDay, 0.1752, -1, true, true),
                  logged(kDay1 + 3 * kHalfDay, 0.1749, std::nullopt, true, false)};
  const CallHistory history = build_call_history(log, kUtc, state);
  ASSERT_EQ(history.calls.size(), 4u);
  EXPECT_TRUE(history.unreadable_lines.empty());
  EXPECT_EQ(history.state_calls_unmatched, 0);

  const Call& before = history.calls[0];
  EXPECT_FALSE(before.in_state);
  EXPECT_EQ(before.utc, kDay1);
  EXPECT_TRUE(before.utc_certain);
  EXPECT_EQ(before.computer.seconds, -3 * 86400);
  EXPECT_FALSE(before.set_computer);
  EXPECT_FALSE(before.computer_rate);

  // Known, but what the call before did is not: no rate yet.
  const Call& first = history.calls[1];
  EXPECT_TRUE(first.in_state);
  EXPECT_DOUBLE_EQ(first.computer.seconds, 0.1751);
  EXPECT_FALSE(first.computer_rate);
  EXPECT_FALSE(first.since_setting_s);

  // Set on the service's time one second after the call before's line.
  const Call& second = history.calls[2];
  ASSERT_TRUE(second.computer_rate);
  ASSERT_TRUE(second.since_setting_s);
  EXPECT_EQ(*second.since_setting_s, kHalfDay - 1);
  EXPECT_NEAR(second.computer_rate->ppm, 0.1752 / (kHalfDay - 1) * kMicrosPerSecond, 1e-9);
  EXPECT_NEAR(second.computer_rate->seconds_a_day(), 0.35, 0.001);
  EXPECT_TRUE(second.computer_rate->plausible);
  ASSERT_TRUE(second.cmos_rate);
  EXPECT_NEAR(second.cmos_rate->ppm, -1.0 / (kHalfDay - 1) * kMicrosPerSecond, 1e-9);

  // A CMOS clock that was not read has no rate, and gives none to the next.
  const Call& third = history.calls[3];
  EXPECT_FALSE(third.cmos.read);
  EXPECT_FALSE(third.cmos_rate);
  EXPECT_NEAR(third.computer_rate->seconds_a_day(), 0.35, 0.001);
}

TEST(Calls, WithoutASettingTheRateRunsFromTheOffsetBefore) {
  const std::string log =
      "26-12-01 00:10:05    10.00s     5.00s\r\n"
      "26-12-01 12:10:05    10.20s     5.00s\r\n";
  StateFile state;
  state.logged = {logged(kDay1, 10.0, 5, false, false),
                  logged(kDay1 + kHalfDay, 10.2, 5, false, false)};
  const CallHistory history = build_call_history(log, kUtc, state);
  ASSERT_EQ(history.calls.size(), 2u);
  const Call& second = history.calls[1];
  ASSERT_TRUE(second.computer_rate);
  EXPECT_NEAR(second.computer_rate->seconds_a_day(), 0.4, 1e-9);
  EXPECT_EQ(second.computer_rate->interval_s, kHalfDay);
  EXPECT_NEAR(second.cmos_rate->ppm, 0, 1e-9);
  // Never set: no time since a setting.
  EXPECT_FALSE(second.since_setting_s);
}

TEST(Calls, ACallOfTheStateWithoutItsLineBreaksTheChain) {
  // The middle call's line is not in chronex.dif (the file was cut, or the
  // line could not be written): it may have set the clock.
  const std::string log =
      "26-12-01 00:10:05     0.00s     0.00s\r\n"
      "26-12-02 00:10:05     0.37s     0.00s\r\n";
  StateFile state;
  state.logged = {logged(kDay1, 0.0, 0, true, true), logged(kDay1 + kHalfDay, 0.2, 0, true, true),
                  logged(kDay1 + 2 * kHalfDay, 0.37, 0, true, true)};
  const CallHistory history = build_call_history(log, kUtc, state);
  ASSERT_EQ(history.calls.size(), 2u);
  EXPECT_TRUE(history.calls[1].in_state);
  EXPECT_FALSE(history.calls[1].computer_rate);
  EXPECT_FALSE(history.calls[1].since_setting_s);
  EXPECT_EQ(history.state_calls_unmatched, 1);
}

TEST(Calls, MatchesTheDaylightSavingHourAndDoubtsItWhereTheStateIsSilent) {
  // 18:10:05 UTC in Mountain time: 11:10:05 standard, 12:10:05 with the
  // service's daylight-saving hour.
  const int64_t summer = utc_seconds(2026, 7, 1, 18, 10, 5);
  const std::string log =
      "26-07-01 12:10:05     0.10s     0.00s\r\n"
      "26-07-02 12:10:05     0.35s     0.00s\r\n"
      "26-07-03 12:10:05     0.35s     0.00s\r\n";
  StateFile state;
  state.logged = {logged(summer, 0.1, 0, true, true),
                  logged(summer + 2 * kHalfDay, 0.35, 0, true, true)};
  const CallHistory history = build_call_history(log, kMountain, state);
  ASSERT_EQ(history.calls.size(), 3u);
  EXPECT_EQ(history.calls[0].utc, summer);
  EXPECT_TRUE(history.calls[0].utc_certain);
  ASSERT_TRUE(history.calls[1].computer_rate);
  EXPECT_NEAR(history.calls[1].computer_rate->seconds_a_day(), 0.35, 0.001);
  // Not in the state: taken as standard time, and marked so.
  EXPECT_FALSE(history.calls[2].in_state);
  EXPECT_FALSE(history.calls[2].utc_certain);
  EXPECT_EQ(history.calls[2].utc, summer + 4 * kHalfDay + 3600);
}

TEST(Calls, AClockFarOffAfterASettingWasChangedNotDrifting) {
  const std::string log =
      "26-12-01 00:10:05     0.30s     0.00s\r\n"
      "26-12-02 00:10:05    -3.00d     0.00s\r\n";
  StateFile state;
  state.logged = {logged(kDay1, 0.3, 0, true, true),
                  logged(kDay1 + 2 * kHalfDay, -3 * 86400.0 - 5, 0, true, true)};
  const CallHistory history = build_call_history(log, kUtc, state);
  ASSERT_TRUE(history.calls[1].computer_rate);
  EXPECT_FALSE(history.calls[1].computer_rate->plausible);
  EXPECT_TRUE(history.calls[1].cmos_rate->plausible);
}

TEST(Calls, TwoDigitYearsAreTheServicesAndOddLinesAreNamed) {
  const std::string log =
      "80-01-01 00:00:00     0.00s     0.00\r\n"
      "a line of something else\r\n"
      "79-12-31 23:59:59     0.00s     0.00\n";
  const CallHistory history = build_call_history(log, kUtc, std::nullopt);
  ASSERT_EQ(history.calls.size(), 2u);
  EXPECT_EQ(history.calls[0].utc, utc_seconds(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(history.calls[1].utc, utc_seconds(2079, 12, 31, 23, 59, 59));
  EXPECT_EQ(history.calls[1].line_number, 3);
  EXPECT_EQ(history.unreadable_lines, std::vector<int>{2});
}

}  // namespace
}  // namespace chronex
