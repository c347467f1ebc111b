// vm_rtc_phase: when the RTC's second turns, by the system clock, to the
// millisecond. It runs inside the test guest only (scripts/vm), whose RTC
// shows whole seconds: reading its fields says nothing of where in the
// second it is. So it reads the fields every millisecond, asleep between
// the reads, until they change, and takes the system clock at the read that
// saw the change: at most a millisecond and one read after the turn. Prints
//
//   <the RTC's new second, its fields read as UTC, in seconds since 1970> <the system clock then>
//
// (the RTC keeps UTC in the guest). The RTC's update interrupt would say the
// same without the reads, but in QEMU's guest it comes through the HPET's
// emulation of it, measured 4 to 5 ms late and a millisecond apart from one
// second to the next; the reads were within 0.2 ms of each other.
#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

bool read_fields(int fd, rtc_time* fields) { return ioctl(fd, RTC_RD_TIME, fields) == 0; }

long long epoch_of(const rtc_time& fields) {
  tm utc{};
  utc.tm_year = fields.tm_year;
  utc.tm_mon = fields.tm_mon;
  utc.tm_mday = fields.tm_mday;
  utc.tm_hour = fields.tm_hour;
  utc.tm_min = fields.tm_min;
  utc.tm_sec = fields.tm_sec;
  return static_cast<long long>(timegm(&utc));
}

// Reads until the second changes (three seconds at most); `*at` is the
// system clock at the read that saw it, `*fields` the new second.
bool wait_turn(int fd, rtc_time* fields, timespec* at) {
  rtc_time first{};
  if (!read_fields(fd, &first)) return false;
  const timespec millisecond{0, 1000000};
  for (int i = 0; i < 3000; ++i) {
    nanosleep(&millisecond, nullptr);
    if (!read_fields(fd, fields)) return false;
    clock_gettime(CLOCK_REALTIME, at);
    if (fields->tm_sec != first.tm_sec) return true;
  }
  errno = ETIMEDOUT;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "/dev/rtc0";
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  rtc_time fields{};
  timespec at{};
  if (fd < 0 || !wait_turn(fd, &fields, &at)) {
    std::fprintf(stderr, "vm_rtc_phase: %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  std::printf("%lld %lld.%06ld\n", epoch_of(fields), static_cast<long long>(at.tv_sec),
              at.tv_nsec / 1000);
  return 0;
}
