// chronex.state read back: what chronex keeps beside chronex.dif about its
// calls. chronex-history needs its `logged` lines, one for each call that
// wrote a line to chronex.dif, oldest first:
//
//   logged 2026-12-19T01:00:30Z -0.370000 -900 computer+cmos
//
// the service's UTC of the logged line, the computer clock's and the CMOS
// clock's offsets in seconds as logged (positive: fast; "-" when not read),
// and what that call set afterwards: none, computer, computer+cmos, or cmos
// (the computer clock refused its setting). Only
// from these does it know which lines of chronex.dif follow a setting.
#ifndef CHRONEX_HISTORY_STATE_FILE_H_
#define CHRONEX_HISTORY_STATE_FILE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  // The lines that were not understood, by number, for a warning.
  std::vector<int> unreadable_lines;
};

// The text of a chronex.state; none when its first line is not
// "chronex-state 1" (a file of another kind or of a later version).
[[nodiscard]] std::optional<StateFile> parse_state_file(const std::string& text);

}  // namespace chronex

#endif  // CHRONEX_HISTORY_STATE_FILE_H_
