// Reading the computer's two clocks: the DOS clock, with hundredths, and the
// battery-run CMOS clock of an AT-class machine, kept in packed BCD.
#ifndef CHRONEX_CLIENT_CLOCK_READING_H_
#define CHRONEX_CLIENT_CLOCK_READING_H_

#include <cstdint>
#include <optional>

#include "client/line_time.h"
#include "machine/clock_zone.h"
#include "machine/cmos_clock.h"
#include "machine/dos_clock.h"

namespace chronex {

// A reading of the DOS clock (with hundredths) or of the CMOS clock
// (hundredths 0). `year` counts years since 1900, like ReceivedTime's.
struct ClockReading {
  int16_t year = 0;
  int16_t month = 0;
  int16_t day = 0;
  int16_t hour = 0;
  int16_t minute = 0;
  int16_t second = 0;
  int16_t hundredths = 0;
};

// Both clocks read at one moment, for the log or the comparison.
struct ClockReadings {
  bool dos_read = false;
  ClockReading dos;
  bool cmos_read = false;  // also false when chronex.cfg names no CMOS clock
  ClockReading cmos;
  // Every clock asked for was read. One that was not must never look right,
  // and the call's status says so.
  bool complete = false;
};

// The computer's clocks, and the zone they are read and set in.
struct PcClocks {
  DosClock& dos;
  CmosClock& cmos;
  ClockZone& zone;
  bool has_cmos;  // chronex.cfg names a CMOS clock (atflag)
};

// Reads the DOS clock (time first, then date) and, when chronex.cfg names a
// CMOS clock, the CMOS clock (time first, then date, decoded from
// packed BCD; its two-digit year read like the service's, 80 to 99 in the
// 1900s and below 80 in the 2000s, its century byte not at all), in the
// local zone of the line `time` (line_time.h); without one, for a line whose
// time code is not usable, in the zone they last had.
[[nodiscard]] ClockReadings read_clocks(const PcClocks& clocks,
                                        const std::optional<LineTime>& time);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLOCK_READING_H_
