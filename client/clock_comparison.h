// How far the computer's clocks are from the service: a clock reading's
// difference from the service's time in a fitting unit, and the report.
#ifndef CHRONEX_CLIENT_CLOCK_COMPARISON_H_
#define CHRONEX_CLIENT_CLOCK_COMPARISON_H_

#include <cstdint>

#include "client/client.h"
#include "client/clock_reading.h"
#include "client/time_code.h"
#include "client/time_code_check.h"

namespace chronex {

enum class Unit { kDays, kHours, kMinutes, kSeconds };

// A clock's reading minus the service's time: positive means the clock is
// fast, negative that it is slow. Only a value in seconds has a fraction.
struct Difference {
  Unit unit = Unit::kSeconds;
  float value = 0;
};

// The difference in the largest unit it exceeds: days beyond one day, hours
// beyond two hours, minutes beyond ten minutes, seconds otherwise.
[[nodiscard]] Difference clock_difference(const ClockReading& reading,
                                          const ReceivedTime& received);

// Reads both clocks, then reports how far they are from the comparison
// line's time code, judged in `verdict`; a time code that is not usable is
// compared with nothing.
void compare_clocks(Client& client, const TimeCodeVerdict& verdict);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLOCK_COMPARISON_H_
