// The clock comparison report: how far the computer's clocks are from the
// service, in words on standard output.
#ifndef CHRONEX_CLIENT_CLOCK_COMPARISON_H_
#define CHRONEX_CLIENT_CLOCK_COMPARISON_H_

#include "client/clock_actions.h"
#include "client/line_time.h"

namespace chronex {

// Reads the clocks, then reports on the console how far they are from the
// comparison line's time; a line whose time code is not usable is compared
// with nothing. A clock that could not be read is marked in the outcome.
void compare_clocks(const ClockActions& actions, const TimedLine& line);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLOCK_COMPARISON_H_
