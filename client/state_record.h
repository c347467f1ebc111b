// The call's entry in chronex.state (common/site_state.h): when it started
// and ended, its status and summary, and, when it logged a line, the
// offsets logged and the clocks it then set. The history of the file
// before is carried over; a file that is missing or cannot be read is
// started afresh, and standard error says so (for a missing one only when
// chronex.dif already held lines: a new site has nothing to miss). A file
// that cannot be written is a warning: the call itself went as its status
// says.
#ifndef CHRONEX_CLIENT_STATE_RECORD_H_
#define CHRONEX_CLIENT_STATE_RECORD_H_

#include <string>

#include "client/call_summary.h"
#include "machine/console.h"
#include "machine/utc_clock.h"

namespace chronex {

// Rewrites chronex.state in the current folder for the call of `account`
// that ends with `status` and `summary` (without "chronex: "), its end by
// `utc`; what could not be read or written is said on `console`. Call once
// the call is over, before its summary is written.
void record_state(Console& console, UtcClock& utc, const RunAccount& account, int status,
                  const std::string& summary);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_STATE_RECORD_H_
