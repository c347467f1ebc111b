// The clock comparison report: how far the computer's clocks are from the
// service, in words on standard output.
#ifndef CHRONEX_CLIENT_CLOCK_COMPARISON_H_
#define CHRONEX_CLIENT_CLOCK_COMPARISON_H_

#include "client/client.h"
#include "client/line_time.h"

namespace chronex {

// Reads both clocks, then reports how far they are from the comparison
// line's time; a line whose time code is not usable is compared with nothing.
void compare_clocks(Client& client, const TimedLine& line);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLOCK_COMPARISON_H_
