// The machine's own idea of UTC, for the record a run keeps of itself (when
// a call started and ended, in chronex.state). Not the DOS clock, which
// shows local time and may be a virtual clock of a clock file.
#ifndef CHRONEX_MACHINE_UTC_CLOCK_H_
#define CHRONEX_MACHINE_UTC_CLOCK_H_

#include <cstdint>

namespace chronex {

class UtcClock {
 public:
  virtual ~UtcClock() = default;
  // Microseconds since 1970-01-01 00:00:00 UTC (on Linux, the system clock).
  [[nodiscard]] virtual int64_t utc_now_us() = 0;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_UTC_CLOCK_H_
