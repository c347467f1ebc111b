// BCD bytes are checked digit by digit: a nibble above 9 makes the byte no
// number at all, which the clock refuses like an out-of-range value.
#include "sim/cmos_clock.h"

#include "sim/dos_clock.h"
#include "sim/line_timing.h"

namespace chronex::sim {
namespace {

// The value of a packed-BCD byte, or -1 when a digit is above 9.
int from_bcd(uint8_t byte) {
  // Each nibble is one decimal digit: 0x59 gives 5 and 9, so 59, while 0x5A has a units digit of
  // 10 and gives -1.
  const int tens = byte >> 4;
  const int units = byte & 0x0F;
  return tens > 9 || units > 9 ? -1 : tens * 10 + units;
}

// Holds for 0 to 99 only: 59 becomes 0x59, but 100 would put 10 in the upper nibble.
uint8_t to_bcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

}  // namespace

CmosClock::CmosClock(const CivilTime& start) : base_us_(to_micros(start)), set_at_us_(0) {}

CivilTime CmosClock::read(int64_t now_us) const {
  // Seconds are counted from the moment of the last set, not from whole seconds of now_us: set at
  // 2.5 s and read at 4.4 s, the clock has moved on by one.
  const int64_t seconds = (now_us - set_at_us_) / kMicrosPerSecond;
  const int64_t value = base_us_ + seconds * kMicrosPerSecond;
  return from_micros(value - value % kMicrosPerSecond);
}

RtcTime CmosClock::read_time(int64_t now_us) const {
  const CivilTime value = read(now_us);
  return RtcTime{to_bcd(value.hour), to_bcd(value.minute), to_bcd(value.second)};
}

RtcDate CmosClock::read_date(int64_t now_us) const {
  const CivilTime value = read(now_us);
  return RtcDate{to_bcd(value.year / 100), to_bcd(value.year % 100), to_bcd(value.month),
                 to_bcd(value.day)};
}

bool CmosClock::set_time(const RtcTime& time, int64_t now_us) {
  const int hour = from_bcd(time.hour);
  const int minute = from_bcd(time.minute);
  const int second = from_bcd(time.second);
  // A bad BCD byte arrives here as -1 and fails the same range checks; nothing has been changed
  // yet, so a refusal leaves the clock as it was.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  CivilTime value = read(now_us);
  value.hour = hour;
  value.minute = minute;
  value.second = second;
  set(value, now_us);
  return true;
}

bool CmosClock::set_date(const RtcDate& date, int64_t now_us) {
  const int century = from_bcd(date.century);
  const int year = from_bcd(date.year);
  const int month = from_bcd(date.month);
  const int day = from_bcd(date.day);
  if ((century != 19 && century != 20) || year < 0 || month < 1 || month > 12 || day < 1) {
    return false;
  }
  const int full_year = century * 100 + year;
  // The month is known to be 1 to 12 by now, so it can be used to look up the last day.
  if (day > days_in_month(full_year, month)) return false;
  // The time of day carries over, but set() restarts the current second at now_us.
  CivilTime value = read(now_us);
  value.year = full_year;
  value.month = month;
  value.day = day;
  set(value, now_us);
  return true;
}

// Both fields change together, because read() adds the time since set_at_us_ to base_us_.
void CmosClock::set(const CivilTime& value, int64_t now_us) {
  base_us_ = to_micros(value);
  set_at_us_ = now_us;
}

}  // namespace chronex::sim
