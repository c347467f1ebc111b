// A clock reading minus the service's time, in the largest unit it exceeds:
// the figure both the comparison's report and the difference log give.
#ifndef CHRONEX_CLIENT_CLOCK_DIFFERENCE_H_
#define CHRONEX_CLIENT_CLOCK_DIFFERENCE_H_

#include <cstdint>

#include "client/clock_reading.h"
#include "client/time_code.h"

namespace chronex {

enum class Unit { kDays, kHours, kMinutes, kSeconds };

// A clock's reading minus the service's time: positive means the clock is
// fast, negative that it is slow. Only a value in seconds has a fraction.
struct Difference {
  Unit unit = Unit::kSeconds;
  float value = 0;
};

// The unit as the difference log writes it after its figure ('d', 'h', 'm',
// 's') and as the comparison's report names it ("days", "hours", "minutes",
// "seconds").
[[nodiscard]] char unit_letter(Unit unit);
[[nodiscard]] const char* unit_word(Unit unit);

// The difference in the largest unit it exceeds: days beyond one day, hours
// beyond two hours, minutes beyond ten minutes, seconds otherwise.
[[nodiscard]] Difference clock_difference(const ClockReading& reading,
                                          const ReceivedTime& received);

// The same difference exactly, in microseconds: what chronex.state keeps.
[[nodiscard]] int64_t clock_offset_us(const ClockReading& reading, const ReceivedTime& received);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLOCK_DIFFERENCE_H_
