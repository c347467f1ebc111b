// The time-difference log: one line a call appended to chronex.dif.
#ifndef CHRONEX_CLIENT_DIFFERENCE_LOG_H_
#define CHRONEX_CLIENT_DIFFERENCE_LOG_H_

#include <cstdio>

#include "client/client.h"
#include "client/clock_reading.h"
#include "client/configuration.h"
#include "client/line_time.h"
#include "machine/console.h"

namespace chronex {

// Whether chronex.dif holds anything yet (looked at before it is opened).
[[nodiscard]] bool difference_log_holds_lines();

// Opens chronex.dif for appending, as client.difference_log. When it cannot
// be, says so, marks the log as failed and turns it off in client.run.
void open_difference_log(Client& client);

// Closes client.difference_log, when open. Its line went to the file when it
// was made, so only a failure to close is left to report here, once.
void close_difference_log(Client& client);

// Reads `clocks`, then appends the log line's local time and the two
// clocks' offsets from it to `log`, the open chronex.dif. The line's time
// code must be usable; otherwise nothing is written. A clock that could not
// be read and a line that could not be written are reported on `console`
// and marked in `outcome`.
void log_difference(Console& console, const Configuration& config, const PcClocks& clocks,
                    std::FILE* log, Outcome& outcome, const TimedLine& line);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_DIFFERENCE_LOG_H_
