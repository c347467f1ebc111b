// Whether a received time code can be trusted.
//
// A telephone line drops and garbles characters, and a line that still scans
// as a time code can be far from the truth ("26-1-15" for "26-12-15" is
// eleven months back). A time code is usable only when every field is in
// range and it names exactly the second after the time code of the line
// before it, which must itself have been in range. The log, the clock
// setting, the comparison and the reference-clock samples all take their
// time from here, so they agree on which lines count.
#ifndef CHRONEX_CLIENT_TIME_CODE_CHECK_H_
#define CHRONEX_CLIENT_TIME_CODE_CHECK_H_

#include <string>

#include "client/time_code.h"

namespace chronex {

enum class TimeCodeFault {
  kNone,           // usable
  kNoLine,         // the read returned no good line
  kNoTimeCode,     // the line holds no time code at all
  kOutOfRange,     // a field is outside its range, or the day is not in the month
  kNotNextSecond,  // in range, but not one second after the previous line's time code
};

struct TimeCodeVerdict {
  TimeCodeFault fault = TimeCodeFault::kNoLine;
  ReceivedTime time;   // as scanned, UTC; meaningful unless kNoLine or kNoTimeCode
  std::string reason;  // empty when usable; otherwise says what was wrong, for standard error
  bool usable() const { return fault == TimeCodeFault::kNone; }
};

// Whether every field of a scanned time is in range: month 1-12, a day the
// month has, hour 0-23, minute and second 0-59.
bool in_range(const ReceivedTime& time);

// Seconds from 1900-01-01 00:00:00 to a time that is in range.
long long seconds_since_1900(const ReceivedTime& time);

// Follows the time codes of the successive lines of one call.
class TimeCodeSequence {
 public:
  // Judges the line just read; `line` is its text, or nullptr when the read
  // gave no good line (which also breaks the chain of seconds).
  const TimeCodeVerdict& observe(const char* line);

  // The verdict of the line observed last.
  const TimeCodeVerdict& last() const { return last_; }

 private:
  TimeCodeVerdict last_;
  bool have_previous_ = false;  // the line before had a time code in range
  long long previous_seconds_ = 0;
};

}  // namespace chronex

#endif  // CHRONEX_CLIENT_TIME_CODE_CHECK_H_
