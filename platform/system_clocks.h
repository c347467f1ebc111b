// The machine's own clocks: the system clock as the DOS clock, and the
// battery-backed RTC (/dev/rtc0) as the CMOS clock.
//
// Setting either needs the right to set the clock (root or CAP_SYS_TIME, and
// a writable RTC device); without it the set is refused and nothing changes.
// The client reads and sets the CMOS clock in local time, as under DOS; an
// RTC that keeps UTC (the usual on Linux, hardware_clock_mode.h) is converted
// through the system's zone on the way in and out, one that keeps local time
// is given the fields as they are.
#ifndef CHRONEX_PLATFORM_SYSTEM_CLOCKS_H_
#define CHRONEX_PLATFORM_SYSTEM_CLOCKS_H_

#include <memory>
#include <string>

#include "platform/clocks.h"
#include "platform/hardware_clock_mode.h"
#include "platform/reasons.h"
#include "platform/rtc_device.h"

namespace chronex {

class SystemClocks : public Clocks {
 public:
  // A refused setting of the system clock is reported to `reasons` when
  // there is one.
  SystemClocks(std::unique_ptr<RtcDevice> rtc, HardwareClockMode mode, Reasons* reasons = nullptr)
      : rtc_(std::move(rtc)), mode_(mode), reasons_(reasons) {}

  int64_t dos_now_us() override;
  bool dos_set_us(int64_t unix_us) override;
  bool cmos_read(LocalTime* time) override;
  bool cmos_write(const LocalTime& time) override;

 private:
  std::unique_ptr<RtcDevice> rtc_;
  HardwareClockMode mode_;
  Reasons* reasons_;
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_SYSTEM_CLOCKS_H_
