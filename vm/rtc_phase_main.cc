// vm_rtc_phase: when the RTC's second turns, by the system clock, to the
// millisecond. It runs inside the test guest only (scripts/vm), whose RTC
// shows whole seconds: reading its fields says nothing of where in the
// second it is. So it reads the fields every millisecond, asleep between
// the reads, until they change: the turn came after the last read that did
// not see it began and before the first read that did ended. A loaded
// guest oversleeps now and then, which widens that window; the RTC's
// seconds are a second apart, so the windows of three turns in a row,
// each moved back by its whole seconds, are laid over each other and the
// middle of what they share is taken. Prints
//
//   <the RTC's last new second, its fields read as UTC, in seconds since 1970> <the system clock
//   then>
//
// (the RTC keeps UTC in the guest). The RTC's update interrupt would say the
// same without the reads, but in QEMU's guest it comes through the HPET's
// emulation of it, measured 4 to 5 ms late and a millisecond apart from one
// second to the next.
#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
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

double now_s() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// One turn of the RTC's second (three seconds at most): the new second in
// `*second`, and the window of system-clock time it turned in.
bool wait_turn(int fd, long long* second, double* after_s, double* before_s) {
  rtc_time first{};
  rtc_time fields{};
  double last_unchanged_s = now_s();
  if (!read_fields(fd, &first)) return false;
  const timespec millisecond{0, 1000000};
  for (int i = 0; i < 3000; ++i) {
    nanosleep(&millisecond, nullptr);
    const double started_s = now_s();
    if (!read_fields(fd, &fields)) return false;
    if (fields.tm_sec != first.tm_sec) {
      *second = epoch_of(fields);
      *after_s = last_unchanged_s;
      *before_s = now_s();
      return true;
    }
    last_unchanged_s = started_s;
  }
  errno = ETIMEDOUT;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "/dev/rtc0";
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  // The turn's time less its second, bounded from below and above.
  double low = -1e18, high = 1e18;
  long long second = 0;
  for (int turn = 0; turn < 3; ++turn) {
    double after_s = 0, before_s = 0;
    if (fd < 0 || !wait_turn(fd, &second, &after_s, &before_s)) {
      std::fprintf(stderr, "vm_rtc_phase: %s: %s\n", path, std::strerror(errno));
      return 1;
    }
    low = std::max(low, after_s - second);
    high = std::min(high, before_s - second);
  }
  // Windows that share nothing would mean an RTC that does not keep time
  // with the system clock: the last one's middle is all there is then.
  const double phase = low <= high ? (low + high) / 2 : high;
  std::printf("%lld %.6f\n", second, second + phase);
  return 0;
}
