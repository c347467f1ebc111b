// A line's time, worked out once, the moment the line has been read and
// judged: the service's second in UTC, the same second in chronex.cfg's
// local time, the offset between the two, and how the line's on-time
// character arrived. The log, the clock setting, the comparison and the
// reference-clock samples all take this one value, so they cannot disagree
// on a line's time or its zone, and none has to work it out again.
//
// The arrival holds both the system clock's and the monotonic clock's time
// of the on-time character: a setting that wants the service's time at the
// moment it sets the clock adds the monotonic time since then to the line's
// second, and a sample gives the system clock's. The on-time character itself
// says whether the service had measured the line's delay when it sent it.
#ifndef CHRONEX_CLIENT_LINE_TIME_H_
#define CHRONEX_CLIENT_LINE_TIME_H_

#include <optional>

#include "client/time_code.h"
#include "client/time_code_check.h"
#include "machine/clock_zone.h"
#include "machine/serial_port.h"

namespace chronex {

struct LineTime {
  ReceivedTime utc;       // the time code as scanned, in range
  ReceivedTime local;     // the same second in the local zone (to_local_time)
  int utc_offset_s = 0;   // local minus UTC, seconds (negative west of Greenwich)
  SerialArrival arrival;  // of the line's on-time character
  // The line's on-time character: '#' when the service had measured the
  // line's delay and sent it early by that, '*' when not (yet).
  char on_time_mark = '\0';
};

// What a call does with a line: the time-code check's verdict, and the
// line's time exactly when that verdict is usable.
struct TimedLine {
  TimeCodeVerdict verdict;
  std::optional<LineTime> time;
  [[nodiscard]] bool usable() const { return time.has_value(); }
};

// The client reads and sets its clocks in local time: the service's UTC moved
// by chronex.cfg's zone (line 3) and, when line 4 asks for it, the service's
// daylight-saving hour. A DOS PC's clocks simply show the local time they
// were given; the Linux PC's system clock counts UTC, so the PC is told the
// zone as it stands at the line's time code whenever a clock is read or set
// for a line. The same zone then serves the setting and the readings that log
// and compare, so like is compared with like and the system clock lands on
// the service's UTC, whatever the system's own zone says. Only the reading
// and the setting of the clocks call this, each with the line it is for.
void name_zone_to(ClockZone& zone, const LineTime& time);

// The one step that makes a line's time, in `zone`, from its verdict; the
// line's on-time character is `on_time_mark`.
[[nodiscard]] TimedLine timed_line(const TimeCodeVerdict& verdict, const LocalZone& zone,
                                   char on_time_mark = '\0');

}  // namespace chronex

#endif  // CHRONEX_CLIENT_LINE_TIME_H_
