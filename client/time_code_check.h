// Whether a received time code can be trusted.
//
// A telephone line drops and garbles characters, and a line that still scans
// as a time code can be far from the truth ("26-1-15" for "26-12-15" is
// eleven months back). A time code is usable only when every field is in
// range and it names exactly the second after the time code of the line
// before it, which must itself have been in range.
//
// A time code is also only as good as the moment its on-time character was
// read: a line that waited in the system while the program was held up
// (stopped, swapped out, starved of the CPU) names a second long past. So a
// line must be fresh, still arriving when it was read: its on-time character
// had nothing behind it yet, and came about a second after the previous
// line's by the monotonic clock (a stall between two lines shows as a gap,
// and the line after a late one as too short a step).
//
// A leap second, 23:59:60 UTC, is a second the service names but the
// computer's clocks cannot show: neither DOS, nor the CMOS clock, nor the
// system clock's count of seconds has it. Its line follows 23:59:59 and is
// not used (kLeapSecond); the next day's 00:00:00 follows it, one second
// later, and is used as any other. The service announces no leap second
// before it comes, so the reference-clock samples never announce one
// either (their leap indicator stays 0): the line after it simply shows
// a system clock that did not keep it one second ahead.
//
// The log, the clock setting, the comparison and the reference-clock samples
// all take their time from here, so they agree on which lines count.
#ifndef CHRONEX_CLIENT_TIME_CODE_CHECK_H_
#define CHRONEX_CLIENT_TIME_CODE_CHECK_H_

#include <cstdint>
#include <optional>
#include <string>

#include "client/time_code.h"
#include "common/time_units.h"
#include "machine/serial_port.h"

namespace chronex {

enum class TimeCodeFault {
  kNone,           // usable
  kNoLine,         // the read returned no good line
  kNoTimeCode,     // the line holds no time code at all
  kOutOfRange,     // a field is outside its range, or the day is not in the month
  kNotNextSecond,  // in range, but not one second after the previous line's time code
  kStale,          // follows, but the line was not read as it arrived
  kLeapSecond,     // 23:59:60, after 23:59:59: no clock here can show it
};

// The on-time characters of successive lines come a second apart; one read
// further than this from that step was not read as it arrived. Wide enough
// for a loaded machine's late wake-up and a service that moves its marks by
// the line's delay, far below the stalls that matter (seconds).
inline constexpr int64_t kLineStepNs = kNanosPerSecond;
inline constexpr int64_t kLineStepToleranceNs = 200'000'000;

struct TimeCodeVerdict {
  TimeCodeFault fault = TimeCodeFault::kNoLine;
  ReceivedTime time;      // as scanned, UTC; meaningful unless kNoLine or kNoTimeCode
  SerialArrival on_time;  // how the line's last character arrived; unless kNoLine
  std::string reason;     // empty when usable; otherwise says what was wrong, for standard error
  [[nodiscard]] bool usable() const { return fault == TimeCodeFault::kNone; }
};

// Whether every field of a scanned time is in range: month 1-12, a day the
// month has, hour 0-23, minute and second 0-59, or 23:59:60 (a leap
// second).
[[nodiscard]] bool in_range(const ReceivedTime& time);

// Seconds from 1970-01-01 00:00:00 to a time that is in range, on the
// same calendar (negative before 1970): the Unix time of a UTC time code.
long long unix_seconds(const ReceivedTime& time);
// Seconds from 1900-01-01 00:00:00 to a time that is in range.
long long seconds_since_1900(const ReceivedTime& time);

// Follows the time codes of the successive lines of one call.
class TimeCodeSequence {
 public:
  // Judges the line just read; `line` is its text, or nullptr when the read
  // gave no good line (which also breaks the chain of seconds), and
  // `on_time` how its last character arrived.
  const TimeCodeVerdict& observe(const char* line, const SerialArrival& on_time);

  // The verdict of the line observed last.
  [[nodiscard]] const TimeCodeVerdict& last() const { return last_; }

  // Whether the line about to be observed, its last character arriving as
  // `on_time` says, was surely read late: more had come behind its on-time
  // character, or it came more than a second (and the tolerance) after the
  // previous good line's. A few comparisons: the client asks before it
  // returns the line's on-time character, and returns none read late. The
  // verdict's kStale takes these lines, and also the line read too short a
  // step after the line before, which says that line was late, not this one.
  [[nodiscard]] bool read_late(const SerialArrival& on_time) const;

 private:
  TimeCodeVerdict last_;
  // Fills in the fault and reason of last_ for `line`.
  void judge(const char* line);
  // Why the line just scanned is not fresh; nothing when it is.
  [[nodiscard]] std::optional<std::string> staleness() const;
  // From the previous good line's on-time character to this one's.
  [[nodiscard]] int64_t step_ns(const SerialArrival& on_time) const {
    return on_time.monotonic_ns - previous_mark_ns_;
  }

  bool have_previous_ = false;  // the line before had a time code in range
  long long previous_seconds_ = 0;
  bool have_previous_mark_ = false;  // the line before was a good line
  int64_t previous_mark_ns_ = 0;     // when its last character was read, monotonic
};

}  // namespace chronex

#endif  // CHRONEX_CLIENT_TIME_CODE_CHECK_H_
