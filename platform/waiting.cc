#include "platform/waiting.h"

#include <cerrno>
#include <ctime>

#include "common/time_units.h"
#include "platform/stop_signals.h"

namespace chronex {

int64_t monotonic_now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

int64_t monotonic_now_us() { return monotonic_now_ns() / kNanosPerMicro; }

void sleep_until_us(int64_t deadline_us) {
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(deadline_us / kMicrosPerSecond);
  deadline.tv_nsec = static_cast<long>(deadline_us % kMicrosPerSecond * kNanosPerMicro);
  // A stop signal cuts the sleep short: the client is to know at once.
  while (stop_signal_pending() == 0 &&
         clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace chronex
