// chrony's own history of a site that feeds it: tracking.log, the clock's
// frequency and offset at every clock update, and refclocks.log, every
// sample of every call. Times are UTC, as chrony writes them.
//
// Signs are turned to chronex.dif's where they differ: here a positive
// offset always means the system clock was fast. chrony's frequency keeps
// its own sign: positive, the system clock runs fast.
#ifndef CHRONEX_HISTORY_CHRONY_LOGS_H_
#define CHRONEX_HISTORY_CHRONY_LOGS_H_

#include <optional>
#include <string>
#include <vector>

namespace chronex {

struct ClockUpdate {
  double utc = 0;
  std::string reference;  // chrony's reference: an address or a refid
  int stratum = 0;
  double frequency_ppm = 0;  // positive: the system clock runs fast
  double skew_ppm = 0;       // the error bound on the frequency
  double offset_s = 0;       // positive: the system clock was fast
};

struct ClockSample {
  double utc = 0;
  std::string refid;
  double offset_s = 0;  // as the driver measured it; positive: the system clock was fast
};

struct ChronyLog {
  std::vector<ClockUpdate> updates;  // tracking.log
  std::vector<ClockSample> samples;  // refclocks.log's raw samples
  int unreadable_lines = 0;          // lines that were neither heading nor entry
};

// tracking.log's entries, and the count of its lines that are none.
void parse_tracking_log(const std::string& text, ChronyLog* log);
// refclocks.log's raw samples (the filter's own lines are left out).
void parse_refclocks_log(const std::string& text, ChronyLog* log);

// The samples of one call, and where it left chrony.
struct FedCall {
  double start = 0, end = 0;  // the first and the last sample
  int samples = 0;
  double median_offset_s = 0, lowest_offset_s = 0, highest_offset_s = 0;
  std::optional<ClockUpdate> after;  // chrony's last update during the call or just after
};

// Samples further apart than this belong to two calls.
inline constexpr double kCallGapSeconds = 120;

// The samples of `refid`, call by call.
[[nodiscard]] std::vector<FedCall> fed_calls(const ChronyLog& log, const std::string& refid);

}  // namespace chronex

#endif  // CHRONEX_HISTORY_CHRONY_LOGS_H_
