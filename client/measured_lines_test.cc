// Which lines the samples come from: a service that measures at once, one
// slow to measure, one that never does, and lines that are not usable.
#include "client/measured_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace chronex {
namespace {

// The lines' last characters in order, each line usable unless marked "x"
// (a "*" line whose time code did not hold); what becomes of each: "T"
// trusted, "-" held back or refused, and "!" where the service is found to
// never measure (that line trusted), "b" where it first shows "#".
std::string judged(const std::string& lines) {
  MeasuredLines measured;
  std::string verdicts;
  for (const char c : lines) {
    measured.observe(c != 'x', c == 'x' ? '*' : c);
    if (measured.found_unmeasured()) {
      verdicts += measured.trusted() ? '!' : '?';
    } else if (measured.measuring_began()) {
      verdicts += measured.trusted() ? 'b' : '?';
    } else {
      verdicts += measured.trusted() ? 'T' : '-';
    }
  }
  return verdicts;
}

TEST(MeasuredLines, TrustsTheMeasuredLinesOnly) {
  const struct {
    const char* lines;
    const char* verdicts;
  } cases[] = {
      // Measures at once: the first line is late by the line's delay.
      {"*####", "-bTTT"},
      // After four round trips.
      {"****####", "----bTTT"},
      // A "*" between "#" lines (the service lost its measurement) is not
      // trusted, nor is a "#" line whose time code did not hold.
      {"*##*#", "-bT-T"},
      // Never measures: eight lines held back, then every usable "*".
      {"***********", "--------!TT"},
      {"********x**", "--------?TT"},
      // Measures after all, later than the wait: from then on "#" only.
      {"**********#*#", "--------!Tb-T"},
      // A line without an on-time character is no "*" line.
      {"*M#", "--b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judged(c.lines), c.verdicts) << c.lines;
  }
}

}  // namespace
}  // namespace chronex
