// BCD bytes are checked digit by digit: a nibble above 9 makes the byte no
// number at all, which the clock refuses like an out-of-range value.
#include "sim/sim_cmos_clock.h"

#include "machine/packed_bcd.h"
#include "sim/line_timing.h"
#include "sim/sim_dos_clock.h"

namespace chronex::sim {

// Computes the clock from a base value plus the virtual time elapsed since it was set, so nothing
// has to tick between calls. Readings go through read() and are then packed into BCD. The setters
// decode and check the bytes first, replace their half of the current reading, and rebase both
// fields through set().
SimCmosClock::SimCmosClock(const CivilTime& start) : base_us_(to_micros(start)), set_at_us_(0) {}

CivilTime SimCmosClock::read(int64_t now_us) const {
  // Whole seconds are counted from the setting, not from virtual time 0: a clock set at 0.7 s next
  // changes at 1.7 s.
  const int64_t seconds = (now_us - set_at_us_) / kMicrosPerSecond;
  const int64_t value = base_us_ + seconds * kMicrosPerSecond;
  return from_micros(value - value % kMicrosPerSecond);
}

RtcTime SimCmosClock::read_time(int64_t now_us) const {
  const CivilTime value = read(now_us);
  return RtcTime{to_bcd(value.hour), to_bcd(value.minute), to_bcd(value.second)};
}

RtcDate SimCmosClock::read_date(int64_t now_us) const {
  const CivilTime value = read(now_us);
  return RtcDate{to_bcd(value.year / 100), to_bcd(value.year % 100), to_bcd(value.month),
                 to_bcd(value.day)};
}

bool SimCmosClock::set_time(const RtcTime& time, int64_t now_us) {
  int hour = 0, minute = 0, second = 0;
  if (!decode_bcd(time.hour, &hour) || !decode_bcd(time.minute, &minute) ||
      !decode_bcd(time.second, &second) || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  // read() yields whole seconds, so the second being set begins in full at now_us.
  CivilTime value = read(now_us);
  value.hour = hour;
  value.minute = minute;
  value.second = second;
  set(value, now_us);
  return true;
}

bool SimCmosClock::set_date(const RtcDate& date, int64_t now_us) {
  int century = 0, year = 0, month = 0, day = 0;
  if (!decode_bcd(date.century, &century) || !decode_bcd(date.year, &year) ||
      !decode_bcd(date.month, &month) || !decode_bcd(date.day, &day) ||
      (century != 19 && century != 20) || month < 1 || month > 12 || day < 1) {
    return false;
  }
  const int full_year = century * 100 + year;
  // This must follow the month check, because days_in_month() indexes its table by month.
  if (day > days_in_month(full_year, month)) return false;
  CivilTime value = read(now_us);
  value.year = full_year;
  value.month = month;
  value.day = day;
  set(value, now_us);
  return true;
}

void SimCmosClock::set(const CivilTime& value, int64_t now_us) {
  base_us_ = to_micros(value);
  set_at_us_ = now_us;
}

}  // namespace chronex::sim
