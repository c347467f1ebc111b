// A clock's drift over all calls: its rate, how far the calls' rates spread
// about it, and whether it is changing.
#ifndef CHRONEX_HISTORY_DRIFT_H_
#define CHRONEX_HISTORY_DRIFT_H_

#include <optional>
#include <vector>

#include "common/time_units.h"
#include "history/calls.h"

namespace chronex {

// A straight line fitted to the calls' rates over time.
struct RateTrend {
  double ppm_a_day = 0;    // how fast the rate changes
  double uncertainty = 0;  // its standard error, ppm a day
  // The change is more than twice its standard error, and more over the
  // time covered than the offsets resolve.
  bool changing = false;
};

struct Drift {
  int intervals = 0;                 // the calls' rates counted
  int left_out = 0;                  // rates beyond kMostPlausibleRatePpm
  double span_s = 0;                 // the time they cover
  double rate_ppm = 0;               // all the drift over all that time
  std::optional<double> spread_ppm;  // the rates' standard deviation; two or more
  std::optional<RateTrend> trend;    // three or more
  double seconds_a_day() const { return rate_ppm * kSecondsADayPerPpm; }
};

enum class WhichClock { kComputer, kCmos };

// The drift of one clock over the calls of `history`; none when no call has
// a rate for it.
[[nodiscard]] std::optional<Drift> drift_of(const CallHistory& history, WhichClock clock);

}  // namespace chronex

#endif  // CHRONEX_HISTORY_DRIFT_H_
