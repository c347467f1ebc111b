// The DOS clock of the simulated PC: local time of day and date, kept by
// counting the timer's ticks. Tick k falls at virtual time k x 1e6 / 18.2 us;
// a reading is the value last set (or the start value) plus the whole ticks
// counted since then, each worth 1/18.2 s, with the hundredths truncated.
#ifndef CHRONEX_SIM_SIM_DOS_CLOCK_H_
#define CHRONEX_SIM_SIM_DOS_CLOCK_H_

#include <cstdint>

#include "machine/dos_clock.h"
#include "sim/civil_time.h"

namespace chronex::sim {

// The number of ticks that have fallen at or before `at_us` (virtual time,
// from 0), and the virtual time of tick `tick`, rounded up to the
// microsecond.
[[nodiscard]] int64_t ticks_at(int64_t at_us);
[[nodiscard]] int64_t tick_time_us(int64_t tick);

class SimDosClock {
 public:
  explicit SimDosClock(const CivilTime& start);

  // The clock at virtual time `now_us`, its microseconds a whole number of
  // hundredths.
  [[nodiscard]] CivilTime read(int64_t now_us) const;
  // Each refuses what DOS refuses (an hour above 23, a minute or second above
  // 59, hundredths above 99; a month outside 1 to 12, a day the month lacks,
  // a year outside 1980 to 2099) and then leaves the clock unchanged. Setting
  // the time keeps the date and the other way round.
  [[nodiscard]] bool set_time(const DosTime& time, int64_t now_us);
  [[nodiscard]] bool set_date(const DosDate& date, int64_t now_us);

 private:
  // The clock's value to the microsecond, before the hundredths are cut.
  [[nodiscard]] int64_t value_us(int64_t now_us) const;
  void set(const CivilTime& value, int64_t now_us);

  int64_t base_us_;    // the value set, in microseconds of the calendar
  int64_t base_tick_;  // the tick count when it was set
};

// Days in a month of the Gregorian calendar.
[[nodiscard]] int days_in_month(int year, int month);

}  // namespace chronex::sim

#endif  // CHRONEX_SIM_SIM_DOS_CLOCK_H_
