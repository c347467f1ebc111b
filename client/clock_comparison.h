// How far the computer's clocks are from the service: the readings of the
// DOS and CMOS clocks, their difference in a fitting unit, and the report.
#ifndef CHRONEX_CLIENT_CLOCK_COMPARISON_H_
#define CHRONEX_CLIENT_CLOCK_COMPARISON_H_

#include <cstdint>

#include "client/client.h"
#include "client/time_code.h"

namespace chronex {

// A reading of the DOS clock (with hundredths) or of the CMOS clock
// (hundredths 0). `year` counts years since 1900, like ReceivedTime's.
struct ClockReading {
  int16_t year = 0;
  int16_t month = 0;
  int16_t day = 0;
  int16_t hour = 0;
  int16_t minute = 0;
  int16_t second = 0;
  int16_t hundredths = 0;
};

enum class Unit { kDays, kHours, kMinutes, kSeconds };

// A clock's reading minus the service's time: positive means the clock is
// fast, negative that it is slow. Only a value in seconds has a fraction.
struct Difference {
  Unit unit = Unit::kSeconds;
  float value = 0;
};

Difference clock_difference(const ClockReading& reading, const ReceivedTime& received);

// Reads both clocks, then reports how far they are from the line's time code.
void compare_clocks(Client& client, const char* line);

// The value of a packed-BCD byte (0x47 gives 47).
int from_bcd(uint8_t bcd);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLOCK_COMPARISON_H_
