#include "platform/system_clocks.h"

#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <ctime>

namespace chronex {
namespace {

// One ioctl on the RTC device, opened for just this call: for writing when
// the clock is to be set, so that a device the user may not write is refused.
bool rtc_ioctl(const std::string& path, int mode, unsigned long request, rtc_time* fields) {
  const int fd = open(path.c_str(), mode | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = ioctl(fd, request, fields) == 0;
  close(fd);
  return done;
}

}  // namespace

int64_t SystemClocks::dos_now_us() { return system_now_us(); }

bool SystemClocks::dos_set_us(int64_t unix_us) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(unix_us / 1000000);
  when.tv_nsec = static_cast<long>(unix_us % 1000000) * 1000;
  return clock_settime(CLOCK_REALTIME, &when) == 0;
}

bool SystemClocks::cmos_read(LocalTime* time) {
  rtc_time fields{};
  if (!rtc_ioctl(rtc_path_, O_RDONLY, RTC_RD_TIME, &fields)) return false;
  time->year = fields.tm_year + 1900;
  time->month = fields.tm_mon + 1;
  time->day = fields.tm_mday;
  time->hour = fields.tm_hour;
  time->minute = fields.tm_min;
  time->second = fields.tm_sec;
  time->microsecond = 0;
  return true;
}

bool SystemClocks::cmos_write(const LocalTime& time) {
  rtc_time fields{};
  fields.tm_year = time.year - 1900;
  fields.tm_mon = time.month - 1;
  fields.tm_mday = time.day;
  fields.tm_hour = time.hour;
  fields.tm_min = time.minute;
  fields.tm_sec = time.second;
  return rtc_ioctl(rtc_path_, O_WRONLY, RTC_SET_TIME, &fields);
}

}  // namespace chronex
