// Setting the DOS clock and the CMOS clock from a time-code line.
#ifndef CHRONEX_CLIENT_CLOCK_SETTING_H_
#define CHRONEX_CLIENT_CLOCK_SETTING_H_

#include <cstdint>

#include "client/client.h"
#include "client/line_time.h"

namespace chronex {

// Sets the DOS clock (and with atflag the CMOS clock) to the local time of
// the setting line, and reports it. Neither clock is set from a line whose
// time code is not usable; a clock that could not be set is marked in
// client.outcome.
void set_clocks(Client& client, const TimedLine& line);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLOCK_SETTING_H_
