// Setting the DOS clock and the CMOS clock from a time-code line.
//
// Each clock is set in one call to its machine (DosClock::dos_set_clock,
// CmosClock::rtc_set_clock) with the line's second and the arrival of its
// on-time character: a DOS PC sets the time, then the date, the time at the
// line's second and 10 hundredths for what it took to get there; the Linux
// PC sets the clock in one step to the line's second plus the time that has
// really passed since the arrival.
//
// A setting line the service had not measured ("*") is late by the
// telephone line's delay from the service; once the service has shown that
// it measures ("#"), before the setting or after it, that is said on
// standard error, once.
#ifndef CHRONEX_CLIENT_CLOCK_SETTING_H_
#define CHRONEX_CLIENT_CLOCK_SETTING_H_

#include <cstdint>

#include "client/client.h"
#include "client/clock_actions.h"
#include "client/line_time.h"
#include "client/measured_lines.h"
#include "machine/console.h"

namespace chronex {

// Sets the DOS clock (and with atflag the CMOS clock) to the local time of
// the setting line, and reports it. Neither clock is set from a line whose
// time code is not usable; a clock that could not be set is marked in the
// outcome. A setting from a line the service had not measured is kept in
// `unmeasured`, and said as say_late_setting says it.
void set_clocks(const ClockActions& actions, const MeasuredLines& measured,
                UnmeasuredSetting& unmeasured, const TimedLine& line);

// After each line: says that the clocks were set from a line the service
// had not measured, once the service has shown that it measures.
void say_late_setting(Console& console, const MeasuredLines& measured,
                      UnmeasuredSetting& unmeasured);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLOCK_SETTING_H_
