// The two clocks of the Linux PC, as a source the PC reads and sets.
//
// The DOS clock is an instant on the Unix timeline that the PC shows as local
// time; the CMOS clock holds civil fields in whole seconds, as an RTC does,
// and the PC reads them as UTC or as the system zone's local time by the
// hardware-clock mode (hardware_clock_mode.h). Two sources exist: the
// machine's own clocks (system_clocks.h) and a clock file of two virtual
// clocks that anyone may set (clock_file.h).
#ifndef CHRONEX_PLATFORM_CLOCKS_H_
#define CHRONEX_PLATFORM_CLOCKS_H_

#include <cstdint>
#include <optional>

#include "platform/local_time.h"

namespace chronex {

class Clocks {
 public:
  virtual ~Clocks() = default;

  // The DOS clock now, in microseconds since the Unix epoch. None when it
  // cannot be read.
  [[nodiscard]] virtual std::optional<int64_t> dos_now_us() = 0;
  // Makes the DOS clock show the instant `unix_us` now. False when refused
  // (no right to set the clock, or the file cannot be written); the clock is
  // then unchanged.
  [[nodiscard]] virtual bool dos_set_us(int64_t unix_us) = 0;

  // The CMOS clock's fields now, as it keeps them (microsecond 0). None
  // when it cannot be read.
  [[nodiscard]] virtual std::optional<LocalTime> cmos_read() = 0;
  // Sets the CMOS clock's fields (whole seconds). False when refused; the
  // clock is then unchanged.
  [[nodiscard]] virtual bool cmos_write(const LocalTime& fields) = 0;
  // Where in the second the CMOS clock's second X is best written,
  // microseconds after X; -1 when any moment will do (rtc_device.h).
  [[nodiscard]] virtual int64_t cmos_write_phase_us() = 0;
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_CLOCKS_H_
