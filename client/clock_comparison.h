// The clock comparison report: how far the computer's clocks are from the
// service, in words on standard output.
#ifndef CHRONEX_CLIENT_CLOCK_COMPARISON_H_
#define CHRONEX_CLIENT_CLOCK_COMPARISON_H_

#include "client/client.h"
#include "client/clock_reading.h"
#include "client/configuration.h"
#include "client/line_time.h"
#include "machine/console.h"

namespace chronex {

// Reads `clocks`, then reports on `console` how far they are from the
// comparison line's time; a line whose time code is not usable is compared
// with nothing. A clock that could not be read is marked in `outcome`.
void compare_clocks(Console& console, const Configuration& config, const PcClocks& clocks,
                    Outcome& outcome, const TimedLine& line);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLOCK_COMPARISON_H_
