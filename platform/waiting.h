// Waiting on Linux: a monotonic clock and sleeps that block in the kernel.
// Every wait of the Linux PC (a wait period of the line, the send limit,
// clock ticks) is measured against CLOCK_MONOTONIC, so setting the DOS clock
// in the middle of a call does not stretch or cut a wait.
#ifndef CHRONEX_PLATFORM_WAITING_H_
#define CHRONEX_PLATFORM_WAITING_H_

#include <cstdint>

namespace chronex {

// Microseconds, and nanoseconds, on CLOCK_MONOTONIC.
[[nodiscard]] int64_t monotonic_now_us();
[[nodiscard]] int64_t monotonic_now_ns();

// Sleeps until CLOCK_MONOTONIC reaches `deadline_us`; returns at once when it
// has already passed, and early when a stop signal comes (stop_signals.h).
void sleep_until_us(int64_t deadline_us);

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_WAITING_H_
