// Reading the computer's two clocks: the DOS clock, with hundredths, and the
// battery-run CMOS clock of an AT-class machine, kept in packed BCD.
#ifndef CHRONEX_CLIENT_CLOCK_READING_H_
#define CHRONEX_CLIENT_CLOCK_READING_H_

#include <cstdint>

#include "client/client.h"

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

// The DOS clock now: time first, then date.
ClockReading read_dos_clock(Client& client);

// The CMOS clock now, time first, then date, decoded from packed BCD; its
// two-digit year is read like the service's (80 to 99 in the 1900s, below 80
// in the 2000s), its century byte not at all. False when the BIOS could not
// read the clock; `reading` is then not to be used.
bool read_cmos_clock(Client& client, ClockReading* reading);

// The value of a packed-BCD byte (0x47 gives 47).
int from_bcd(uint8_t bcd);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLOCK_READING_H_
