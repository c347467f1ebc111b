// The reference-clock feed for a time daemon: none on a DOS PC; on Linux
// CHRONEX_REFCLOCK chooses it.
#ifndef CHRONEX_MACHINE_REFERENCE_CLOCK_H_
#define CHRONEX_MACHINE_REFERENCE_CLOCK_H_

#include <cstdint>
#include <string>

#include "common/result.h"

namespace chronex {

// One sample for a time daemon's reference clock: the service's UTC second
// as a line gave it, and the system clock's time at which the line's last
// character (its on-time character) arrived. The daemon's offset is
// utc_second - arrival: positive when the computer's clock is behind.
struct ClockSample {
  int64_t utc_second = 0;  // seconds since 1970-01-01 00:00:00 UTC
  int64_t arrival_ns = 0;  // CLOCK_REALTIME, nanoseconds since 1970
};

class ReferenceClock {
 public:
  virtual ~ReferenceClock() = default;
  // The feed as the user named it ("sock:/run/chrony/chronex.sock"); empty
  // when there is none.
  [[nodiscard]] virtual std::string refclock_name() = 0;
  // Hands one sample to the feed. Fails when it could not be delivered,
  // with a reason naming the feed and the system's reason.
  [[nodiscard]] virtual Status refclock_send(const ClockSample& sample) = 0;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_REFERENCE_CLOCK_H_
