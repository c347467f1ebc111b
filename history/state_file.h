// chronex.state as chronex-history uses it: the `logged` lines, one for each
// call that wrote a line to chronex.dif, oldest first, read by the state
// file's one reader (common/site_state.h) and turned into seconds and the
// two clocks' settings. Only from these does chronex-history know which
// lines of chronex.dif follow a setting.
#ifndef CHRONEX_HISTORY_STATE_FILE_H_
#define CHRONEX_HISTORY_STATE_FILE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace chronex {

struct LoggedCall {
  int64_t utc = 0;                 // the logged line's UTC, in seconds since 1970
  std::optional<double> computer;  // seconds, positive: fast; none: not read
  std::optional<double> cmos;
  bool set_computer = false;  // the call set the computer clock after logging
  bool set_cmos = false;      // and the CMOS clock
};

struct StateFile {
  std::vector<LoggedCall> logged;
  int unreadable_lines = 0;  // lines passed over, for a warning
};

// The text of a chronex.state; fails with the reason when it is not one
// (its first line is not "chronex-state 1").
[[nodiscard]] Result<StateFile> parse_state_file(const std::string& text);

}  // namespace chronex

#endif  // CHRONEX_HISTORY_STATE_FILE_H_
