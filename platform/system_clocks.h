// The machine's own clocks: the system clock as the DOS clock, and the
// battery-backed RTC (/dev/rtc0) as the CMOS clock.
//
// Setting either needs the right to set the clock (root or CAP_SYS_TIME, and
// a writable RTC device); without it the set is refused and nothing changes.
// The RTC's fields pass as they are: what they mean is the PC's business
// (hardware_clock_mode.h).
#ifndef CHRONEX_PLATFORM_SYSTEM_CLOCKS_H_
#define CHRONEX_PLATFORM_SYSTEM_CLOCKS_H_

#include <memory>
#include <string>

#include "common/reasons.h"
#include "platform/clocks.h"
#include "platform/rtc_device.h"

namespace chronex {

class SystemClocks : public Clocks {
 public:
  // A refused setting of the system clock is reported to `reasons` when
  // there is one.
  explicit SystemClocks(std::unique_ptr<RtcDevice> rtc, Reasons* reasons = nullptr)
      : rtc_(std::move(rtc)), reasons_(reasons) {}

  [[nodiscard]] std::optional<int64_t> dos_now_us() override { return system_now_us(); }
  [[nodiscard]] bool dos_set_us(int64_t unix_us) override;
  [[nodiscard]] std::optional<LocalTime> cmos_read() override { return rtc_->read(); }
  [[nodiscard]] bool cmos_write(const LocalTime& fields) override { return rtc_->write(fields); }
  [[nodiscard]] int64_t cmos_write_phase_us() override { return rtc_->write_phase_us(); }

 private:
  std::unique_ptr<RtcDevice> rtc_;
  Reasons* reasons_;
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_SYSTEM_CLOCKS_H_
