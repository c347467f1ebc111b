#include "platform/system_clocks.h"

#include <cerrno>
#include <ctime>

namespace chronex {
namespace {

constexpr int64_t kMicrosPerSecond = 1000000;

// The UTC fields of a Unix time in whole seconds.
LocalTime utc_fields_of(int64_t unix_seconds) {
  const time_t t = static_cast<time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
}

// The Unix time of UTC fields.
int64_t unix_seconds_of_utc(const LocalTime& fields) {
  std::tm tm{};
  tm.tm_year = fields.year - 1900;
  tm.tm_mon = fields.month - 1;
  tm.tm_mday = fields.day;
  tm.tm_hour = fields.hour;
  tm.tm_min = fields.minute;
  tm.tm_sec = fields.second;
  return static_cast<int64_t>(timegm(&tm));
}

}  // namespace

int64_t SystemClocks::dos_now_us() { return system_now_us(); }

bool SystemClocks::dos_set_us(int64_t unix_us) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(unix_us / kMicrosPerSecond);
  when.tv_nsec = static_cast<long>(unix_us % kMicrosPerSecond) * 1000;
  if (clock_settime(CLOCK_REALTIME, &when) == 0) return true;
  const int error = errno;
  report_error(reasons_,
               error == EPERM ? "cannot set the system clock (root or CAP_SYS_TIME is needed)"
                              : "cannot set the system clock",
               error);
  return false;
}

bool SystemClocks::cmos_read(LocalTime* time) {
  LocalTime fields;
  if (!rtc_->read(&fields)) return false;
  if (mode_ == HardwareClockMode::kLocal) {
    *time = fields;
    return true;
  }
  *time = local_time_of(unix_seconds_of_utc(fields) * kMicrosPerSecond);
  time->microsecond = 0;
  return true;
}

bool SystemClocks::cmos_write(const LocalTime& time) {
  if (mode_ == HardwareClockMode::kLocal) return rtc_->write(time);
  int64_t unix_us = 0;
  if (!unix_time_of(time, &unix_us)) return false;
  return rtc_->write(utc_fields_of(unix_us / kMicrosPerSecond));
}

}  // namespace chronex
