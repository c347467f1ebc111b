/*
 * Checks that lines of chronex.dif turn into the right offsets and uncertainties, and that near
 * misses of the format are refused. Accepted lines run through a table of expected values, and one
 * of them is parsed again to check its stamp and its text as logged.
 */
#include "history/difference_line.h"

#include <gtest/gtest.h>

namespace chronex {
namespace {

struct LineCase {
  const char* line;
  double computer;  // seconds
  double computer_uncertainty;
  bool cmos_read;
  double cmos;
  double cmos_uncertainty;
};

TEST(DifferenceLine, ReadsEveryUnitAndTheMarkOfNoCmosClock) {
  const LineCase cases[] = {
      {"88-02-26 14:05:07    -0.37s   -15.00m", -0.37, 0.01, true, -900, 60},
      {"88-02-26 14:05:07     2.37s     0.00", 2.37, 0.01, false, 0, 0},
      {"88-02-26 14:05:07    24.00h     0.00", 86400, 3600, false, 0, 0},
      {"88-02-26 14:05:07     3.00d     5.00h", 3 * 86400, 86400, true, 5 * 3600, 3600},
      {"26-12-19 01:00:30     0.00s    41.00s", 0, 0.01, true, 41, 1},
      // A value wider than its eight places widens the field.
      {"26-12-19 01:00:30 -12345.00d     0.00s", -12345.0 * 86400, 86400, true, 0, 1},
      {" 5-01-02 03:04:05   -267.30s     0.00", -267.3, 0.01, false, 0, 0},
  };
  for (const LineCase& c : cases) {
    const std::optional<DifferenceLine> line = parse_difference_line(c.line);
    ASSERT_TRUE(line) << c.line;
    EXPECT_NEAR(line->computer.seconds, c.computer, 1e-6) << c.line;
    EXPECT_EQ(line->computer.uncertainty, c.computer_uncertainty) << c.line;
    EXPECT_EQ(line->cmos.read, c.cmos_read) << c.line;
    EXPECT_NEAR(line->cmos.seconds, c.cmos, 1e-6) << c.line;
    // In minutes, hours and days the uncertainty is one whole unit: -15.00m is -900 s give or take
    // 60. In seconds it is 0.01 for the computer clock and 1 for the CMOS clock.
    EXPECT_EQ(line->cmos.uncertainty, c.cmos_uncertainty) << c.line;
  }
  const std::optional<DifferenceLine> line =
      parse_difference_line(" 5-01-02 03:04:05   -267.30s     0.00");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->year2, 5);
  // A one-digit year is padded with a blank, not a zero, so the stamp keeps the 17 characters the
  // parser insists on.
  EXPECT_EQ(stamp_text(line->year2, line->month, line->day, line->hour, line->minute, line->second),
            " 5-01-02 03:04:05");
  EXPECT_EQ(line->computer.text, "-267.30s");
}

// Where the unit is missing, the last digit of -0.37 is taken for it, and the -0.3 left over
// already fails the rule of two decimals.
TEST(DifferenceLine, RefusesWhatChronexNeverWrites) {
  for (const char* text : {
           "",
           "88-02-26 14:05:07",                      // no offsets
           "88-02-26 14:05:07    -0.37s",            // the CMOS field missing
           "88-02-26 14:05:07    -0.37x    0.00",    // no such unit
           "88-02-26 14:05:07    -0.37     0.00",    // the computer clock without a unit
           "88-02-26 14:05:07    -0.370s    0.00",   // three decimals
           "88-02-26 14:05:07    -0.37s    0.00 9",  // more than two fields
           "88-13-26 14:05:07    -0.37s    0.00",    // month 13
           "88-02-26 24:05:07    -0.37s    0.00",    // hour 24
           "88/02/26 14:05:07    -0.37s    0.00",
           "chronex.dif was here",
       }) {
    EXPECT_FALSE(parse_difference_line(text)) << text;
  }
}

}  // namespace
}  // namespace chronex
