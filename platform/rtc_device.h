// The battery-backed RTC of a Linux machine, behind an interface so that
// tests can put a fake in its place (a test never touches /dev/rtc0).
//
// The kernel keeps the RTC's fields as they are given, in whole seconds; what
// they mean (UTC or local time) is the reader's convention, see
// hardware_clock_mode.h.
//
// When in the second a write lands matters: an MC146818-type RTC (the PC's
// own, driver "rtc_cmos") starts its next second 500 ms after it is
// written, so, as util-linux's hwclock does, second X is written when the
// time it is to keep is at X + 0.5, and the RTC moves to X + 1 with it.
// For other RTC types hwclock knows no such delay, and none is waited for.
#ifndef CHRONEX_PLATFORM_RTC_DEVICE_H_
#define CHRONEX_PLATFORM_RTC_DEVICE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "common/reasons.h"
#include "platform/local_time.h"

namespace chronex {

class RtcDevice {
 public:
  virtual ~RtcDevice() = default;
  // The fields now (microsecond 0). None when the clock cannot be read.
  [[nodiscard]] virtual std::optional<LocalTime> read() = 0;
  // Sets the fields. False when refused; the clock is then unchanged.
  [[nodiscard]] virtual bool write(const LocalTime& fields) = 0;
  // Where in the second a write of second X belongs, microseconds after X;
  // kAnyMoment when the clock's type asks for no particular moment.
  [[nodiscard]] virtual int64_t write_phase_us() { return kAnyMoment; }
  static constexpr int64_t kAnyMoment = -1;
};

// The write phase of the RTC behind the device file `path` (/dev/rtc0, or a
// link to it), by its driver's name in sysfs (`sysfs`/class/rtc/rtcN/name):
// 500 ms for "rtc_cmos", kAnyMoment for any other or none found.
[[nodiscard]] int64_t rtc_write_phase_us(const std::string& path, const std::string& sysfs);

// An RTC device file such as /dev/rtc0, opened for each call: for writing
// when it is to be set, so that a device the user may not write is refused.
// Failures are reported, with the path and the system's reason, to
// `reasons` when there is one.
class LinuxRtc : public RtcDevice {
 public:
  explicit LinuxRtc(std::string path, Reasons* reasons = nullptr, std::string sysfs = "/sys")
      : path_(std::move(path)), reasons_(reasons), sysfs_(std::move(sysfs)) {}
  [[nodiscard]] std::optional<LocalTime> read() override;
  [[nodiscard]] bool write(const LocalTime& fields) override;
  [[nodiscard]] int64_t write_phase_us() override { return rtc_write_phase_us(path_, sysfs_); }

 private:
  std::string path_;
  Reasons* reasons_;
  std::string sysfs_;
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_RTC_DEVICE_H_
