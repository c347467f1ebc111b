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

#include "common/result.h"
#include "common/time_units.h"

namespace {

using chronex::Failure;
using chronex::Result;

// The system's reason for the call that just failed.
Failure last_error() { return Failure{std::strerror(errno), errno}; }

Result<rtc_time> read_fields(int fd) {
  rtc_time fields{};
  if (ioctl(fd, RTC_RD_TIME, &fields) != 0) return last_error();
  return fields;
}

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
  return t.tv_sec + static_cast<double>(t.tv_nsec) / chronex::kNanosPerSecond;
}

// One turn of the RTC's second: the new second, and the window of
// system-clock time it turned in.
struct Turn {
  long long second = 0;
  double after_s = 0;
  double before_s = 0;
};

// Waits three seconds at most for the next turn.
Result<Turn> wait_turn(int fd) {
  double last_unchanged_s = now_s();
  const Result<rtc_time> first = read_fields(fd);
  if (!first.ok()) return first.failure();
  const timespec millisecond{0, chronex::kNanosPerMilli};
  for (int i = 0; i < 3000; ++i) {
    nanosleep(&millisecond, nullptr);
    const double started_s = now_s();
    const Result<rtc_time> fields = read_fields(fd);
    if (!fields.ok()) return fields.failure();
    if (fields->tm_sec != first->tm_sec) return Turn{epoch_of(*fields), last_unchanged_s, now_s()};
    last_unchanged_s = started_s;
  }
  return Failure{std::strerror(ETIMEDOUT), ETIMEDOUT};
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "/dev/rtc0";
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "vm_rtc_phase: %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  // The turn's time less its second, bounded from below and above.
  double low = -1e18, high = 1e18;
  long long second = 0;
  for (int round = 0; round < 3; ++round) {
    const Result<Turn> turn = wait_turn(fd);
    if (!turn.ok()) {
      std::fprintf(stderr, "vm_rtc_phase: %s: %s\n", path, turn.failure().why.c_str());
      return 1;
    }
    second = turn->second;
    low = std::max(low, turn->after_s - second);
    high = std::min(high, turn->before_s - second);
  }
  // Windows that share nothing would mean an RTC that does not keep time
  // with the system clock: the last one's middle is all there is then.
  const double phase = low <= high ? (low + high) / 2 : high;
  std::printf("%lld %.6f\n", second, second + phase);
  return 0;
}
