// Reading the DOS and CMOS clocks into ClockReadings.
#include "client/clock_reading.h"

#include "client/time_code.h"
#include "machine/packed_bcd.h"

namespace chronex {

namespace {

bool read_dos_clock(DosClock& dos, ClockReading* reading) {
  // Both reads are made even when the first fails, as for the CMOS clock.
  const std::optional<DosTime> time = dos.dos_get_time();
  const std::optional<DosDate> date = dos.dos_get_date();
  if (!time || !date) return false;
  reading->year = static_cast<int16_t>(date->year - 1900);
  reading->month = static_cast<int16_t>(date->month);
  reading->day = static_cast<int16_t>(date->day);
  reading->hour = static_cast<int16_t>(time->hour);
  reading->minute = static_cast<int16_t>(time->minute);
  reading->second = static_cast<int16_t>(time->second);
  reading->hundredths = static_cast<int16_t>(time->hundredths);
  return true;
}

bool read_cmos_clock(CmosClock& cmos, ClockReading* reading) {
  // Both reads are made even when the first fails, so the clock is read in
  // the same way whatever it answers.
  const std::optional<RtcTime> time = cmos.rtc_read_time();
  const std::optional<RtcDate> date = cmos.rtc_read_date();
  if (!time || !date) return false;
  reading->year = year_from_two_digits(from_bcd(date->year));
  reading->month = static_cast<int16_t>(from_bcd(date->month));
  reading->day = static_cast<int16_t>(from_bcd(date->day));
  reading->hour = static_cast<int16_t>(from_bcd(time->hour));
  reading->minute = static_cast<int16_t>(from_bcd(time->minute));
  reading->second = static_cast<int16_t>(from_bcd(time->second));
  reading->hundredths = 0;
  return true;
}

}  // namespace

ClockReadings read_clocks(const PcClocks& clocks, const std::optional<LineTime>& time) {
  if (time) name_zone_to(clocks.zone, *time);
  ClockReadings readings;
  readings.dos_read = read_dos_clock(clocks.dos, &readings.dos);
  readings.cmos_read = clocks.has_cmos && read_cmos_clock(clocks.cmos, &readings.cmos);
  readings.complete = readings.dos_read && (readings.cmos_read || !clocks.has_cmos);
  return readings;
}

}  // namespace chronex
