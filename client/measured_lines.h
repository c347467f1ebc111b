// Which lines' time codes chronex trusts for its samples: those the service
// has measured.
//
// Every character takes tens of milliseconds through the modems, the
// exchanges and the distance, and a satellite hop adds a quarter of a
// second. A telephone time service takes that delay out itself: it times
// the round trip of each on-time character the caller sends back, sends its
// later lines early by half of it, and ends those lines with "#". Its lines
// before the first measurement end with "*" and arrive late by the line's
// whole one-way delay. So once the service has shown "#", none of its "*"
// lines is trusted, and until it does, its "*" lines are held back: a
// service that measures shows "#" from the line after the first character
// returned to it (one that wanted four round trips has been seen), so
// kLinesBeforeUnmeasured lines ending in "*" are waited through. After them
// the service is taken for one that never measures: its "*" lines are used
// from then on, late by the line's one-way delay, which the caller is told
// once. A "#" that comes later still makes it a service that measures.
#ifndef CHRONEX_CLIENT_MEASURED_LINES_H_
#define CHRONEX_CLIENT_MEASURED_LINES_H_

#include <cstdint>

namespace chronex {

// The lines ending in "*" held back before a service is taken for one that
// never measures: the slowest service seen wanted four round trips, and
// twice that still leaves a call without pulses (15 time codes) seven lines
// of samples.
inline constexpr int kLinesBeforeUnmeasured = 8;

class MeasuredLines {
 public:
  // The line just read: whether its time code is usable, and its last
  // character (its on-time character, "*" or "#", on a time-code line).
  void observe(bool usable, uint8_t last);

  // Whether the time code of the line just observed may go out as a sample.
  [[nodiscard]] bool trusted() const { return trusted_; }
  // The service has shown "#": it measures the line.
  [[nodiscard]] bool service_measures() const { return measures_; }
  // The line just observed was the service's first "#".
  [[nodiscard]] bool measuring_began() const { return began_; }
  // With the line just observed, the service is taken for one that never
  // measures (true for that one line only).
  [[nodiscard]] bool found_unmeasured() const { return found_unmeasured_; }
  // The line just observed ended with "#".
  [[nodiscard]] bool last_measured() const { return last_measured_; }

 private:
  bool measures_ = false;
  int unmeasured_lines_ = 0;  // lines ending in "*" before any "#"
  bool trusted_ = false;
  bool began_ = false;
  bool found_unmeasured_ = false;
  bool last_measured_ = false;
};

}  // namespace chronex

#endif  // CHRONEX_CLIENT_MEASURED_LINES_H_
