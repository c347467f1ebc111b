// The units of time, defined once: every count of milliseconds,
// microseconds or nanoseconds in chronex converts through these.
#ifndef CHRONEX_COMMON_TIME_UNITS_H_
#define CHRONEX_COMMON_TIME_UNITS_H_

#include <cstdint>

namespace chronex {

inline constexpr int64_t kNanosPerMicro = 1'000;
inline constexpr int64_t kMicrosPerMilli = 1'000;
inline constexpr int64_t kMillisPerSecond = 1'000;
inline constexpr int64_t kNanosPerMilli = 1'000'000;
inline constexpr int64_t kMicrosPerSecond = 1'000'000;
inline constexpr int64_t kMicrosPerHundredth = 10'000;
inline constexpr int64_t kNanosPerSecond = 1'000'000'000;
inline constexpr int64_t kSecondsPerMinute = 60;
inline constexpr int64_t kSecondsPerHour = 3'600;
inline constexpr int64_t kSecondsPerDay = 86'400;
inline constexpr int64_t kMicrosPerDay = kSecondsPerDay * kMicrosPerSecond;

// A rate in parts per million is the microseconds a clock gains a second;
// this many seconds a day for each ppm (the same double as 86400e-6).
inline constexpr double kSecondsADayPerPpm = static_cast<double>(kSecondsPerDay) / kMicrosPerSecond;

// A count of microseconds as seconds or milliseconds with a fraction, for
// arithmetic in seconds and for messages. Dividing by the exact unit, so the
// result is the same double as `us / 1e6` or `us / 1e3`.
constexpr double micros_as_seconds(int64_t us) {
  return static_cast<double>(us) / kMicrosPerSecond;
}
constexpr double micros_as_millis(int64_t us) { return static_cast<double>(us) / kMicrosPerMilli; }

}  // namespace chronex

#endif  // CHRONEX_COMMON_TIME_UNITS_H_
