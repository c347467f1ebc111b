// What the call's three actions on a time-code line work with: the log
// (difference_log.h), the setting (clock_setting.h) and the comparison
// (clock_comparison.h) each speak on the console, follow chronex.cfg's
// settings, read or set the clocks, and mark what became of them in the
// outcome. The call hands them this one value instead of four parameters
// each.
#ifndef CHRONEX_CLIENT_CLOCK_ACTIONS_H_
#define CHRONEX_CLIENT_CLOCK_ACTIONS_H_

#include "client/client.h"
#include "client/clock_reading.h"
#include "client/configuration.h"
#include "machine/console.h"

namespace chronex {

struct ClockActions {
  Console& console;
  const Configuration& config;
  PcClocks clocks;  // as chronex.cfg has them: with a CMOS clock or without
  Outcome& outcome;
};

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLOCK_ACTIONS_H_
