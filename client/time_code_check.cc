/*
 * Judges each received line in a fixed order: a line is there, it holds a time code, the fields
 * are in range, it comes one second after its predecessor, it is no leap second, it was read as it
 * arrived. The first check that fails sets the fault and ends the judging. Two things carry over
 * from line to line, the previous time code in seconds and the previous read time, so lines must
 * be observed once each, in order of arrival.
 */
#include "client/time_code_check.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "common/calendar.h"
#include "common/time_units.h"

namespace chronex {
namespace {

std::string text_of(const ReceivedTime& t) {
  char text[48];
  // The modulo gives back a two-digit year: 126, counted from 1900, prints as 26.
  std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", t.year % 100, t.month, t.day,
                t.hour, t.minute, t.second);
  return text;
}

bool is_leap_second(const ReceivedTime& t) {
  return t.hour == 23 && t.minute == 59 && t.second == 60;
}

}  // namespace

bool in_range(const ReceivedTime& t) {
  // The month is tested first, so days_in_month is asked only about months 1 to 12.
  return t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= days_in_month(1900 + t.year, t.month) && t.hour >= 0 && t.hour <= 23 &&
         t.minute >= 0 && t.minute <= 59 && t.second >= 0 && (t.second <= 59 || is_leap_second(t));
}

long long unix_seconds(const ReceivedTime& t) {
  const long long days = days_from_civil(1900 + t.year, t.month, t.day);
  // Second 60 simply carries over: 23:59:60 gives the same count as 00:00:00 of the next day.
  return ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

long long seconds_since_1900(const ReceivedTime& t) {
  return unix_seconds(t) - unix_seconds(ReceivedTime{0, 1, 1, 0, 0, 0, 0});
}

bool TimeCodeSequence::read_late(const SerialArrival& on_time) const {
  return on_time.overtaken ||
         (have_previous_mark_ && step_ns(on_time) - kLineStepNs > kLineStepToleranceNs);
}

std::optional<std::string> TimeCodeSequence::staleness() const {
  if (last_.on_time.overtaken) return "more had come behind its on-time character";
  // A step under 0.8 s, such as a read at 10.0 s after one at 9.8 s.
  const bool after_a_late_line =
      have_previous_mark_ && kLineStepNs - step_ns(last_.on_time) > kLineStepToleranceNs;
  if (!read_late(last_.on_time) && !after_a_late_line) return std::nullopt;
  char text[128];
  std::snprintf(text, sizeof text,
                "its on-time character was read %.2f s after the previous line's, not one second",
                static_cast<double>(step_ns(last_.on_time)) / kNanosPerSecond);
  return text;
}

const TimeCodeVerdict& TimeCodeSequence::observe(const char* line, const SerialArrival& on_time) {
  last_ = TimeCodeVerdict{};
  last_.on_time = on_time;
  // Must run before the mark below moves, since step_ns measures from the previous line's mark.
  judge(line);
  // Every good line's last character marks the step to the next.
  have_previous_mark_ = line != nullptr;
  previous_mark_ns_ = on_time.monotonic_ns;
  return last_;
}

void TimeCodeSequence::judge(const char* line) {
  const bool had_previous = have_previous_;
  // Cleared first, so that every early return below leaves the chain broken.
  have_previous_ = false;
  if (line == nullptr) {
    last_.reason = "no line received";
    return;
  }
  const std::optional<ReceivedTime> time = parse_time_code(line);
  if (!time) {
    last_.fault = TimeCodeFault::kNoTimeCode;
    last_.reason = "no time code in the line";
    return;
  }
  last_.time = *time;
  if (!in_range(last_.time)) {
    last_.fault = TimeCodeFault::kOutOfRange;
    last_.reason = "time code " + text_of(last_.time) + " is out of range";
    return;
  }
  // A late line's time code is still the service's: the next line follows it.
  // A leap second counts as 23:59:59 once more, which it follows and which
  // the next day's first second follows in turn.
  const bool leap = is_leap_second(last_.time);
  // 23:59:60 computes as the next midnight; less one, it equals the count of 23:59:59.
  const long long seconds = seconds_since_1900(last_.time) - (leap ? 1 : 0);
  have_previous_ = true;
  const bool follows = had_previous && seconds == previous_seconds_ + (leap ? 0 : 1);
  // Stored even when this line does not follow, so the next is measured from it.
  previous_seconds_ = seconds;
  if (!follows) {
    last_.fault = TimeCodeFault::kNotNextSecond;
    last_.reason = "time code " + text_of(last_.time) +
                   (had_previous ? " does not follow the previous line's by one second"
                                 : " has no time code in range on the line before it");
    return;
  }
  if (leap) {
    last_.fault = TimeCodeFault::kLeapSecond;
    last_.reason = "time code " + text_of(last_.time) +
                   " is a leap second, which the computer's clocks cannot show";
    return;
  }
  const std::optional<std::string> stale = staleness();
  if (stale) {
    last_.fault = TimeCodeFault::kStale;
    last_.reason = "time code " + text_of(last_.time) + " was not read as it arrived: " + *stale;
    return;
  }
  last_.fault = TimeCodeFault::kNone;
}

}  // namespace chronex
