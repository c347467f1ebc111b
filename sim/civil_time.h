// Calendar arithmetic for the simulation: a date and time of the proleptic
// Gregorian calendar, and its conversion to and from a count of microseconds
// since 1970-01-01 00:00:00 of the same (zone-less) calendar.
#ifndef CHRONEX_SIM_CIVIL_TIME_H_
#define CHRONEX_SIM_CIVIL_TIME_H_

#include <cstdint>

namespace chronex::sim {

struct CivilTime {
  int year = 1970;  // full year
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
};

[[nodiscard]] int64_t to_micros(const CivilTime& time);
[[nodiscard]] CivilTime from_micros(int64_t micros);

}  // namespace chronex::sim

#endif  // CHRONEX_SIM_CIVIL_TIME_H_
