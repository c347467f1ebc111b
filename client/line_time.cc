/*
 * Derives a line's local time and zone offset from its verdict, and hands that offset to the PC's
 * clock zone.
 */
#include "client/line_time.h"

namespace chronex {

TimedLine timed_line(const TimeCodeVerdict& verdict, const LocalZone& zone, char on_time_mark) {
  TimedLine timed{verdict, std::nullopt};
  if (!verdict.usable()) return timed;
  LineTime time;
  time.utc = verdict.time;
  time.local = verdict.time;
  to_local_time(time.local, zone.utcdif, zone.dsflag);
  // Taken from the two times, not from utcdif alone, so a daylight-saving hour counts: -7 with it
  // gives -21600.
  time.utc_offset_s =
      static_cast<int>(seconds_since_1900(time.local) - seconds_since_1900(time.utc));
  time.arrival = verdict.on_time;
  time.on_time_mark = on_time_mark;
  timed.time = time;
  return timed;
}

void name_zone_to(ClockZone& zone, const LineTime& time) { zone.set_clock_zone(time.utc_offset_s); }

}  // namespace chronex
