// The units of time, defined once: every count of microseconds or
// nanoseconds in chronex converts through these.
#ifndef CHRONEX_COMMON_TIME_UNITS_H_
#define CHRONEX_COMMON_TIME_UNITS_H_

#include <cstdint>

namespace chronex {

inline constexpr int64_t kNanosPerMicro = 1'000;
inline constexpr int64_t kMicrosPerSecond = 1'000'000;
inline constexpr int64_t kNanosPerSecond = 1'000'000'000;
inline constexpr int64_t kSecondsPerDay = 86'400;
inline constexpr int64_t kMicrosPerDay = kSecondsPerDay * kMicrosPerSecond;

}  // namespace chronex

#endif  // CHRONEX_COMMON_TIME_UNITS_H_
