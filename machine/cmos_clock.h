// The battery-backed CMOS clock of an AT-class PC (BIOS interrupt 1Ah).
#ifndef CHRONEX_MACHINE_CMOS_CLOCK_H_
#define CHRONEX_MACHINE_CMOS_CLOCK_H_

#include <cstdint>
#include <optional>

namespace chronex {

// The CMOS real-time clock, every field in packed BCD as the BIOS gives it
// (0x47 is 47; packed_bcd.h).
struct RtcTime {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
};
struct RtcDate {
  uint8_t century = 0;
  uint8_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
};

// A read gives none, and a setting false, where the BIOS sets the carry flag
// (no clock, or the clock not running).
class CmosClock {
 public:
  virtual ~CmosClock() = default;

  [[nodiscard]] virtual std::optional<RtcTime> rtc_read_time() = 0;  // function 02h
  [[nodiscard]] virtual std::optional<RtcDate> rtc_read_date() = 0;  // function 04h
  // Function 03h; `daylight_saving` is the DL option byte (1 on, 0 off).
  [[nodiscard]] virtual bool rtc_set_time(const RtcTime& time, uint8_t daylight_saving) = 0;
  [[nodiscard]] virtual bool rtc_set_date(const RtcDate& date) = 0;  // function 05h
  // Sets the clock to a time code's local date and time, that of a line
  // whose on-time character arrived at `arrived_ns` (SerialArrival's
  // monotonic_ns). A BIOS PC makes the two calls above, the time first. A
  // machine that can instead writes the clock once, to the line's second
  // plus the time passed since the arrival, at the moment of the second at
  // which a write keeps the clock's seconds in phase (the Linux PC does, as
  // hwclock: platform/rtc_device.h). False when refused.
  [[nodiscard]] virtual bool rtc_set_clock(const RtcDate& date, const RtcTime& time,
                                           uint8_t daylight_saving, int64_t arrived_ns) = 0;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_CMOS_CLOCK_H_
