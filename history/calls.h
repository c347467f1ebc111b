// The calls of a site, one for each line of chronex.dif, with what
// chronex.state adds to them: the exact UTC, the offsets to the microsecond,
// and what each call set. From that, for each call, the time since the last
// setting and each clock's rate over the time since the call before.
//
// A clock's rate over that time is its offset now less where the call before
// left it, over the time between: where a call set the clock, it left the
// computer clock kComputerClockAheadAfterSetting ahead (on the service's
// time) and the CMOS clock on the second, one second after its logged line;
// where it did not, the clock
// stayed at the offset it logged. A line of chronex.dif that chronex.state
// does not know (written before it existed, or by a chronex without it) is
// shown, but neither it nor the call after it gets a rate: whether it set
// the clock is not known.
#ifndef CHRONEX_HISTORY_CALLS_H_
#define CHRONEX_HISTORY_CALLS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/time_units.h"
#include "history/difference_line.h"
#include "history/site_zone.h"
#include "history/state_file.h"

namespace chronex {

// A rate beyond this is no clock's drift: the clock was set or changed by
// something else between the two calls. Such a rate is shown, and left out
// of the site's figures. A PC's quartz keeps within a few tens of ppm.
inline constexpr double kMostPlausibleRatePpm = 500;

struct Rate {
  double ppm = 0;              // parts per million; positive: the clock gains
  double interval_s = 0;       // the time it is measured over
  double uncertainty_ppm = 0;  // what the offsets' resolution leaves open
  bool plausible = true;       // within kMostPlausibleRatePpm
  double seconds_a_day() const { return ppm * kSecondsADayPerPpm; }
};

struct ClockOffset {
  bool read = false;
  double seconds = 0;  // positive: the clock was fast
  double uncertainty = 0;
  std::string logged;  // as chronex.dif shows it
};

struct Call {
  int line_number = 0;  // in chronex.dif
  int64_t utc = 0;      // of the logged line
  // False for a line that chronex.state does not know, in a zone with
  // daylight saving: its UTC may be an hour earlier than shown.
  bool utc_certain = true;
  bool in_state = false;             // chronex.state knows the call
  std::optional<bool> set_computer;  // none: not known
  std::optional<bool> set_cmos;
  ClockOffset computer;
  ClockOffset cmos;
  std::optional<double> since_setting_s;  // since the computer clock was last set
  std::optional<Rate> computer_rate;
  std::optional<Rate> cmos_rate;
};

struct CallHistory {
  std::vector<Call> calls;
  std::vector<int> unreadable_lines;  // of chronex.dif, by number
  int state_calls_unmatched = 0;      // chronex.state's calls without a line
};

// The calls of the chronex.dif text `difference_log`, in the zone `zone`,
// with chronex.state's `state` when there is one.
[[nodiscard]] CallHistory build_call_history(const std::string& difference_log,
                                             const SiteZone& zone,
                                             const std::optional<StateFile>& state);

}  // namespace chronex

#endif  // CHRONEX_HISTORY_CALLS_H_
