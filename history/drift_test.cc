#include "history/drift.h"

#include <gtest/gtest.h>

#include <cmath>

namespace chronex {
namespace {

// Calls a day apart whose computer clocks show the given rates.
CallHistory with_rates(const std::vector<double>& ppm) {
  CallHistory history;
  int64_t utc = 1'800'000'000;
  for (double rate : ppm) {
    Call call;
    utc += 86400;
    call.utc = utc;
    Rate r;
    r.ppm = rate;
    r.interval_s = 86400;
    r.uncertainty_ppm = 0.12;
    r.plausible = std::fabs(rate) <= kMostPlausibleRatePpm;
    call.computer_rate = r;
    history.calls.push_back(call);
  }
  return history;
}

TEST(Drift, RateSpreadAndWhetherItIsChanging) {
  struct Case {
    std::vector<double> ppm;
    double rate;
    double spread;
    bool trend;
    bool changing;
    int left_out;
  };
  const Case cases[] = {
      // Steady at 4.05 ppm (0.35 s a day), with a little scatter.
      {{4.0, 4.1, 4.0, 4.1, 4.05}, 4.05, 0.05, true, false, 0},
      // Growing by a ppm a day: a clock warming up.
      {{1, 2, 3, 4, 5}, 3, 1.5811, true, true, 0},
      // Two rates: no trend can be told.
      {{4, 5}, 4.5, 0.7071, false, false, 0},
      // A clock reset by hand between two calls is left out.
      {{4, 4, 40000, 4}, 4, 0, true, false, 1},
  };
  for (const Case& c : cases) {
    const std::optional<Drift> drift = drift_of(with_rates(c.ppm), WhichClock::kComputer);
    ASSERT_TRUE(drift);
    EXPECT_NEAR(drift->rate_ppm, c.rate, 1e-9) << c.ppm.size();
    ASSERT_TRUE(drift->spread_ppm);
    EXPECT_NEAR(*drift->spread_ppm, c.spread, 1e-4) << c.rate;
    EXPECT_EQ(drift->trend.has_value(), c.trend) << c.rate;
    if (drift->trend) {
      EXPECT_EQ(drift->trend->changing, c.changing) << c.rate;
    }
    EXPECT_EQ(drift->left_out, c.left_out);
  }
  const std::optional<Drift> rising = drift_of(with_rates({1, 2, 3, 4, 5}), WhichClock::kComputer);
  EXPECT_NEAR(rising->trend->ppm_a_day, 1, 1e-9);
  EXPECT_NEAR(rising->seconds_a_day(), 3 * 0.0864, 1e-9);
}

TEST(Drift, NoneWithoutRates) {
  EXPECT_FALSE(drift_of(with_rates({}), WhichClock::kComputer));
  EXPECT_FALSE(drift_of(with_rates({4, 4}), WhichClock::kCmos));
  const std::optional<Drift> only_wild = drift_of(with_rates({9000}), WhichClock::kComputer);
  ASSERT_TRUE(only_wild);
  EXPECT_EQ(only_wild->intervals, 0);
  EXPECT_EQ(only_wild->left_out, 1);
}

}  // namespace
}  // namespace chronex
