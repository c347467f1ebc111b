// For tests of what the call does with a line's time code (the log, the
// clock setting, the comparison): verdicts of the time-code check itself on
// lines fed to it as a call reads them, never verdicts made up by a test.
#ifndef CHRONEX_TESTSUPPORT_CHECKED_LINES_H_
#define CHRONEX_TESTSUPPORT_CHECKED_LINES_H_

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "client/time_code_check.h"
#include "common/time_units.h"
#include "sim/civil_time.h"

namespace chronex {

// How a line's on-time character arrived, after the line before's.
struct LineArrival {
  int64_t after_previous_ns = kLineStepNs;
  bool overtaken = false;
};

// The check's verdict on `line`, read after `previous` (nullptr: a read that
// gave no good line).
inline TimeCodeVerdict verdict_after(const char* previous, const char* line,
                                     LineArrival arrival = {}) {
  constexpr int64_t kPreviousNs = 1'000'000'000'000;  // any moment will do
  TimeCodeSequence check;
  check.observe(previous, {kPreviousNs, kPreviousNs, false});
  const int64_t on_time_ns = kPreviousNs + arrival.after_previous_ns;
  return check.observe(line, {on_time_ns, on_time_ns, arrival.overtaken});
}

// The line the service sent a second before `line`: its time code a second
// earlier, by the simulated service's own calendar. Empty when `line` has no
// time code written "YY-MM-DD hh:mm:ss".
inline std::string line_before(const std::string& line) {
  const std::optional<ReceivedTime> scanned = parse_time_code(line.c_str());
  if (!scanned) return "";
  const ReceivedTime& t = *scanned;
  const auto text_of = [](const sim::CivilTime& c) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", c.year % 100, c.month, c.day,
                  c.hour, c.minute, c.second);
    return std::string(text);
  };
  const sim::CivilTime now{1900 + t.year, t.month, t.day, t.hour, t.minute, t.second};
  const size_t at = line.find(text_of(now));
  if (at == std::string::npos) return "";
  const sim::CivilTime before = sim::from_micros(sim::to_micros(now) - kMicrosPerSecond);
  return line.substr(0, at) + text_of(before) + line.substr(at + text_of(now).size());
}

// The check's verdict on `line` in a steady run: read a second after the
// line before it, nothing behind its on-time character. Only the line itself
// then decides whether its time code is usable.
inline TimeCodeVerdict verdict_in_steady_run(const char* line) {
  const std::string before = line_before(line);
  return verdict_after(before.empty() ? nullptr : before.c_str(), line);
}

// A line of each kind the check refuses, each read after the line before it.
struct RefusedLine {
  const char* what;
  TimeCodeVerdict verdict;
};

inline std::vector<RefusedLine> refused_lines() {
  const char* before = "\r\n88-02-26 10:30:04 00*";
  const char* line = "\r\n88-02-26 10:30:05 00*";
  return {
      {"no line", verdict_after(before, nullptr)},
      {"no time code", verdict_after(before, "\r\n 10:30:05 UTC*")},
      {"a day the month does not have", verdict_after(before, "\r\n88-02-30 10:30:05 00*")},
      {"not the second after the line before", verdict_after("\r\n88-02-26 10:30:03 00*", line)},
      {"more had come behind it", verdict_after(before, line, {kLineStepNs, true})},
      {"read half a second late", verdict_after(before, line, {kLineStepNs + kNanosPerSecond / 2})},
  };
}

}  // namespace chronex

#endif  // CHRONEX_TESTSUPPORT_CHECKED_LINES_H_
