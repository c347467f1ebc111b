/*
 * Reduces one clock's rates, call by call, to an overall rate, their scatter and a fitted trend. A
 * single pass sets the implausible rates aside and gathers the rest; the later steps work on those
 * alone. The calls must be in time order, because the trend's time covered is the last midpoint
 * less the first.
 */
#include "history/drift.h"

#include <cmath>

#include "common/time_units.h"

namespace chronex {

std::optional<Drift> drift_of(const CallHistory& history, WhichClock clock) {
  Drift drift;
  double drifted = 0;
  double resolution = 0;  // the rates' uncertainties, summed
  // Each rate at the middle of its interval, in days.
  std::vector<double> days, rates;
  for (const Call& call : history.calls) {
    const std::optional<Rate>& rate =
        clock == WhichClock::kComputer ? call.computer_rate : call.cmos_rate;
    if (!rate) continue;
    if (!rate->plausible) {
      ++drift.left_out;
      continue;
    }
    ++drift.intervals;
    drift.span_s += rate->interval_s;
    // Weighting by the interval gives total drift over total time: 4 ppm for one day and 1 ppm for
    // three make 7 / 4 = 1.75 ppm, not the plain mean of 2.5.
    drifted += rate->ppm * rate->interval_s;
    days.push_back((static_cast<double>(call.utc) - rate->interval_s / 2) / kSecondsPerDay);
    rates.push_back(rate->ppm);
    resolution += rate->uncertainty_ppm;
  }
  // Leaving here keeps a span of zero out of the division below.
  if (drift.intervals == 0) {
    if (drift.left_out == 0) return std::nullopt;
    return drift;
  }
  drift.rate_ppm = drifted / drift.span_s;
  const double n = static_cast<double>(rates.size());
  if (rates.size() >= 2) {
    double mean = 0;
    for (double r : rates) mean += r / n;
    double squares = 0;
    for (double r : rates) squares += (r - mean) * (r - mean);
    drift.spread_ppm = std::sqrt(squares / (n - 1));
  }
  // A line through two points leaves no residual, and n - 2 below would be zero.
  if (rates.size() >= 3) {
    double day_mean = 0, rate_mean = 0;
    for (size_t i = 0; i < rates.size(); ++i) {
      day_mean += days[i] / n;
      rate_mean += rates[i] / n;
    }
    double sxx = 0, sxy = 0;
    for (size_t i = 0; i < rates.size(); ++i) {
      sxx += (days[i] - day_mean) * (days[i] - day_mean);
      sxy += (days[i] - day_mean) * (rates[i] - rate_mean);
    }
    if (sxx > 0) {
      RateTrend trend;
      trend.ppm_a_day = sxy / sxx;
      double residuals = 0;
      for (size_t i = 0; i < rates.size(); ++i) {
        const double fitted = rate_mean + trend.ppm_a_day * (days[i] - day_mean);
        residuals += (rates[i] - fitted) * (rates[i] - fitted);
      }
      trend.uncertainty = std::sqrt(residuals / (n - 2) / sxx);
      // A change counts when it stands out of the scatter and, over the
      // time covered, out of what the logged offsets can resolve.
      const double covered_days = days.back() - days.front();
      // With daily rates of 1 to 5 ppm, each uncertain by 0.12, the slope is 1 without residuals,
      // and 1 * 4 days exceeds 2 * 0.12: changing.
      trend.changing = std::fabs(trend.ppm_a_day) > 2 * trend.uncertainty &&
                       std::fabs(trend.ppm_a_day) * covered_days > 2 * resolution / n;
      drift.trend = trend;
    }
  }
  return drift;
}

}  // namespace chronex
