// The machine's own clocks: the system clock as the DOS clock, and the
// battery-backed RTC (/dev/rtc0) as the CMOS clock.
//
// Setting either needs the right to set the clock (root or CAP_SYS_TIME, and
// a writable RTC device); without it the set is refused and nothing changes.
// The RTC holds whatever civil time it is given, as the CMOS clock of a PC
// under DOS held local time; the kernel takes its fields in binary.
#ifndef CHRONEX_PLATFORM_SYSTEM_CLOCKS_H_
#define CHRONEX_PLATFORM_SYSTEM_CLOCKS_H_

#include <string>

#include "platform/clocks.h"

namespace chronex {

class SystemClocks : public Clocks {
 public:
  explicit SystemClocks(std::string rtc_path) : rtc_path_(std::move(rtc_path)) {}

  int64_t dos_now_us() override;
  bool dos_set_us(int64_t unix_us) override;
  bool cmos_read(LocalTime* time) override;
  bool cmos_write(const LocalTime& time) override;

 private:
  std::string rtc_path_;
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_SYSTEM_CLOCKS_H_
