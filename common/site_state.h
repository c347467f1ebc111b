// chronex.state: what a site's calls leave for those who look after it, in
// a file of its own beside chronex.dif (whose format stays as it was): the
// last call's times, status and summary, and for every call that logged a
// line, the offsets it logged and what it then set. `chronex --status`
// reads it, and so does the drift report, which must know which lines of
// chronex.dif follow a setting of the clock.
//
// The file is ASCII with LF line ends, rewritten whole by every call that
// read its settings (a new file beside it, renamed over it):
//
//   chronex-state 1
//   last-call 2026-12-19T01:00:30Z 2026-12-19T01:01:05Z 0
//   last-summary call of 35 s: 18 lines, clocks set, log written
//   logged 2026-12-19T01:00:45Z -267.300000 +41 computer+cmos
//
// `last-call` gives the call's start and end in UTC and its exit status;
// `last-summary` its summary line without "chronex: ". Each `logged` line,
// oldest first and at most kLoggedKept of them, gives the service's UTC of
// the line logged, the computer clock's and the CMOS clock's offsets in
// seconds as chronex.dif has them (positive: the clock was fast; "-": not
// read), and which clocks that call then set: "none", "computer", "cmos" or
// "computer+cmos", as done, not as asked.
#ifndef CHRONEX_COMMON_SITE_STATE_H_
#define CHRONEX_COMMON_SITE_STATE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace chronex {

inline constexpr char kStateFileName[] = "chronex.state";
inline constexpr char kStateHeader[] = "chronex-state 1";
// The history a file keeps: a daily call's for more than thirteen years.
inline constexpr size_t kLoggedKept = 5000;

// Which clocks a call set after it logged its line.
enum class ClocksSet { kNone, kComputer, kCmos, kComputerAndCmos };

// One line of chronex.dif, as the state keeps it.
struct LoggedOffsets {
  int64_t line_utc_s = 0;            // the service's UTC of the line, seconds since 1970
  int64_t computer_us = 0;           // the computer clock's offset, microseconds; + fast
  std::optional<int64_t> cmos_us;    // the CMOS clock's, microseconds; none: not read
  ClocksSet set = ClocksSet::kNone;  // what the same call set afterwards
  bool operator==(const LoggedOffsets& other) const;
};

struct LastCall {
  int64_t start_utc_s = 0;  // seconds since 1970, UTC
  int64_t end_utc_s = 0;
  int status = 0;  // the exit status
  std::string summary;
};

struct SiteState {
  std::optional<LastCall> last_call;  // none in a file that never recorded a call
  std::vector<LoggedOffsets> logged;  // oldest first
};

// The file's text for `state` (at most kLoggedKept logged lines, the last
// ones). A summary's bytes outside printable ASCII are shown as "?".
[[nodiscard]] std::string state_text(const SiteState& state);

// What a reading of the file found.
struct StateReading {
  enum class Kind { kRead, kMissing, kUnreadable };
  Kind kind = Kind::kMissing;
  SiteState state;        // what could be read; empty unless kRead
  std::string why;        // kUnreadable: what was wrong, in words
  int lines_skipped = 0;  // kRead: lines that could not be read and were passed over
};

// Reads the text of a state file. A text whose first line is not
// kStateHeader is unreadable; any other line that cannot be read is passed
// over and counted, so that one damaged line does not cost the history.
[[nodiscard]] StateReading parse_state(std::string_view text);

// Reads the file at `path`: a regular file (or a link to one), opened
// without waiting.
[[nodiscard]] StateReading read_state_file(const std::string& path);

// Replaces the file at `path` by one holding `state`: written to a new file
// beside it (common/safe_file.h: created afresh, never through a symbolic
// link), forced to disk and renamed over it; a link at `path` is followed,
// and stays. A failure says why; the file is then as it was.
[[nodiscard]] Status write_state_file(const std::string& path, const SiteState& state);

// "2026-12-19T01:00:30Z" for `utc_s` seconds since 1970; and back, none for
// a text that is not one.
[[nodiscard]] std::string utc_text(int64_t utc_s);
[[nodiscard]] std::optional<int64_t> parse_utc_text(std::string_view text);

// The words of ClocksSet in the file, and back.
[[nodiscard]] const char* clocks_set_text(ClocksSet set);
[[nodiscard]] std::optional<ClocksSet> parse_clocks_set(std::string_view text);

}  // namespace chronex

#endif  // CHRONEX_COMMON_SITE_STATE_H_
