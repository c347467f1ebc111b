// The time-difference log: one line a call appended to chronex.dif.
#ifndef CHRONEX_CLIENT_DIFFERENCE_LOG_H_
#define CHRONEX_CLIENT_DIFFERENCE_LOG_H_

#include <cstdio>

#include "client/client.h"
#include "client/clock_actions.h"
#include "client/line_time.h"
#include "common/file_owners.h"
#include "machine/console.h"

namespace chronex {

// Whether chronex.dif holds anything yet (looked at before it is opened).
[[nodiscard]] bool difference_log_holds_lines();

// Opens chronex.dif for appending, as `log`. When it cannot be, says so on
// `console`, marks the log as failed in `outcome` and turns it off in `run`.
void open_difference_log(Console& console, UniqueFile& log, RunState& run, Outcome& outcome);

// Closes `log`, when open. Its line went to the file when it was made, so
// only a failure to close is left to report here, once (not when the log
// has failed already).
void close_difference_log(Console& console, UniqueFile& log, Outcome& outcome);

// Reads the clocks, then appends the log line's local time and the two
// clocks' offsets from it to `log`, the open chronex.dif. The line's time
// code must be usable; otherwise nothing is written. A clock that could not
// be read and a line that could not be written are reported on the console
// and marked in the outcome.
void log_difference(const ClockActions& actions, std::FILE* log, const TimedLine& line);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_DIFFERENCE_LOG_H_
