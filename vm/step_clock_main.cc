// vm_step_clock: steps the system clock by a number of seconds, to the
// nanosecond. It runs inside the test guest only (scripts/vm), where the
// host starts the guest's clock a chosen offset from its own: the RTC the
// guest boots from keeps whole seconds, and busybox's date sets no
// fraction. Reading the clock and setting it happen back to back, so how
// long this program took to start does not enter the step.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/time_units.h"

int main(int argc, char** argv) {
  char* end = nullptr;
  const double step_s = argc == 2 ? std::strtod(argv[1], &end) : 0;  // + moves the clock ahead
  if (argc != 2 || end == argv[1] || *end != '\0') {
    std::fprintf(stderr, "usage: vm_step_clock SECONDS\n");
    return 2;
  }
  const long long step_ns = static_cast<long long>(step_s * chronex::kNanosPerSecond);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long ns = now.tv_sec * chronex::kNanosPerSecond + now.tv_nsec + step_ns;
  const timespec set{static_cast<time_t>(ns / chronex::kNanosPerSecond),
                     static_cast<long>(ns % chronex::kNanosPerSecond)};
  if (clock_settime(CLOCK_REALTIME, &set) != 0) {
    std::fprintf(stderr, "vm_step_clock: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
