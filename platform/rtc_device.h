// The battery-backed RTC of a Linux machine, behind an interface so that
// tests can put a fake in its place (a test never touches /dev/rtc0).
//
// The kernel keeps the RTC's fields as they are given, in whole seconds; what
// they mean (UTC or local time) is the reader's convention, see
// hardware_clock_mode.h.
#ifndef CHRONEX_PLATFORM_RTC_DEVICE_H_
#define CHRONEX_PLATFORM_RTC_DEVICE_H_

#include <string>

#include "common/reasons.h"
#include "platform/local_time.h"

namespace chronex {

class RtcDevice {
 public:
  virtual ~RtcDevice() = default;
  // The fields now (microsecond 0). False when the clock cannot be read.
  [[nodiscard]] virtual bool read(LocalTime* fields) = 0;
  // Sets the fields. False when refused; the clock is then unchanged.
  [[nodiscard]] virtual bool write(const LocalTime& fields) = 0;
};

// An RTC device file such as /dev/rtc0, opened for each call: for writing
// when it is to be set, so that a device the user may not write is refused.
// Failures are reported, with the path and the system's reason, to
// `reasons` when there is one.
class LinuxRtc : public RtcDevice {
 public:
  explicit LinuxRtc(std::string path, Reasons* reasons = nullptr)
      : path_(std::move(path)), reasons_(reasons) {}
  [[nodiscard]] bool read(LocalTime* fields) override;
  [[nodiscard]] bool write(const LocalTime& fields) override;

 private:
  std::string path_;
  Reasons* reasons_;
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_RTC_DEVICE_H_
