/*
 * Sets the system clock from Unix microseconds and reports a refusal with its reason.
 */
#include "platform/system_clocks.h"

#include <cerrno>
#include <ctime>

#include "common/time_units.h"

namespace chronex {
namespace {}  // namespace

bool SystemClocks::dos_set_us(int64_t unix_us) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(unix_us / kMicrosPerSecond);
  // The remainder becomes nanoseconds: 1,500,000 us gives 1 s and 500,000,000 ns.
  when.tv_nsec = static_cast<long>(unix_us % kMicrosPerSecond * kNanosPerMicro);
  if (clock_settime(CLOCK_REALTIME, &when) == 0) return true;
  // Kept before later calls can change errno.
  const int error = errno;
  report_error(reasons_,
               error == EPERM ? "cannot set the system clock (root or CAP_SYS_TIME is needed)"
                              : "cannot set the system clock",
               error);
  return false;
}

}  // namespace chronex
