// The CMOS real-time clock of the simulated PC: local time in whole seconds,
// running on from the value last set (or the start value), read and set in
// packed BCD as the BIOS hands it over. The century byte is 19 or 20.
#ifndef CHRONEX_SIM_SIM_CMOS_CLOCK_H_
#define CHRONEX_SIM_SIM_CMOS_CLOCK_H_

#include <cstdint>

#include "machine/cmos_clock.h"
#include "sim/civil_time.h"

namespace chronex::sim {

class SimCmosClock {
 public:
  explicit SimCmosClock(const CivilTime& start);

  // The clock at virtual time `now_us`, in whole seconds.
  [[nodiscard]] CivilTime read(int64_t now_us) const;
  [[nodiscard]] RtcTime read_time(int64_t now_us) const;
  [[nodiscard]] RtcDate read_date(int64_t now_us) const;
  // Each refuses a byte that is no BCD number or a value out of range (and
  // then leaves the clock unchanged). Setting the time keeps the date and the
  // other way round.
  [[nodiscard]] bool set_time(const RtcTime& time, int64_t now_us);
  [[nodiscard]] bool set_date(const RtcDate& date, int64_t now_us);

 private:
  void set(const CivilTime& value, int64_t now_us);

  int64_t base_us_;    // the value set, in microseconds of the calendar
  int64_t set_at_us_;  // virtual time of the setting
};

}  // namespace chronex::sim

#endif  // CHRONEX_SIM_SIM_CMOS_CLOCK_H_
