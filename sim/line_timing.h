// Times on the simulated telephone line. Every time is a count of
// microseconds on one clock (virtual time for SimPc, a monotonic clock for a
// real-time driver); kNever stands for "no such event".
#ifndef CHRONEX_SIM_LINE_TIMING_H_
#define CHRONEX_SIM_LINE_TIMING_H_

#include <cstdint>
#include <limits>

#include "common/time_units.h"

namespace chronex::sim {

inline constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// A byte on the line is ten bit times long (start bit, eight data bits, stop
// bit): 8 333 us at 1200 bit/s, 33 333 us at 300.
[[nodiscard]] inline constexpr int64_t byte_time_us(int bits_per_second) {
  return 10 * kMicrosPerSecond / bits_per_second;
}

}  // namespace chronex::sim

#endif  // CHRONEX_SIM_LINE_TIMING_H_
