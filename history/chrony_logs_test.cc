/*
 * Runs samples of chrony's two logs through their parsers into one ChronyLog, then groups the
 * samples into calls. Both tests parse the same two texts, so the counts and positions they expect
 * change with any line added there. The first test covers what is kept, skipped or counted as
 * unreadable, and the sign; the second covers the split into calls and the update matched to each.
 */
#include "history/chrony_logs.h"

#include <gtest/gtest.h>

#include "history/utc.h"

namespace chronex {
namespace {

// As chrony 4.3 writes them: a heading of rules and column names, repeated
// now and then, and one entry a line.
constexpr char kTracking[] =
    "========================================================================================"
    "===========================================\n"
    "   Date (UTC) Time     IP Address   St   Freq ppm   Skew ppm     Offset L Co  Offset sd "
    "Rem. corr. Root delay Root disp. Max. error\n"
    "========================================================================================"
    "===========================================\n"
    "2026-12-19 19:20:04 ZAB              1      0.000   1000.000  2.511e-01 N  1  1.033e-04 "
    "-2.022e-08  1.000e-09  1.024e-01  1.000e+00\n"
    "2026-12-19 19:20:12 ZAB              1     -4.182     51.712 -3.101e-04 N  1  1.200e-04 "
    "-2.022e-08  1.000e-09  4.100e-04  2.000e-01\n"
    "2026-12-19 19:20:20 garbled\n";

// The filter's line has nine fields and a readable cooked offset, so it passes the check for
// unreadable lines before the "-" in its fourth field drops it.
constexpr char kRefclocks[] =
    "===============================================================================\n"
    "   Date (UTC) Time         Refid  DP L P  Raw offset   Cooked offset      Disp.\n"
    "===============================================================================\n"
    "2026-12-19 19:20:00.006731 ZAB     0 N 0 -2.500e-01 -2.500e-01  1.000e-06\n"
    "2026-12-19 19:20:01.006502 ZAB     1 N 0 -2.510e-01 -2.510e-01  1.000e-06\n"
    // The measured offset, not the one chrony's pending correction cooked.
    "2026-12-19 19:20:02.006610 ZAB     2 N 0 -2.490e-01 -1.490e-01  1.000e-06\n"
    "2026-12-19 19:20:04.000000 ZAB     - N - -          -2.500e-01  1.000e-06\n"
    "2026-12-19 19:20:03.006100 GPS     0 N 0 -9.000e-01 -9.000e-01  1.000e-06\n"
    // A second call, a day later.
    "2026-12-20 19:20:00.007000 ZAB     0 N 0 -2.600e-01 -2.600e-01  1.000e-06\n";

TEST(ChronyLogs, ReadsTheUpdatesAndTheRawSamplesWithTheClocksSign) {
  ChronyLog log;
  parse_tracking_log(kTracking, &log);
  parse_refclocks_log(kRefclocks, &log);
  ASSERT_EQ(log.updates.size(), 2u);
  // The garbled line has three fields where an entry needs at least seven. The headings and the
  // filter's line do not count.
  EXPECT_EQ(log.unreadable_lines, 1);
  EXPECT_EQ(log.updates[1].utc, utc_seconds(2026, 12, 19, 19, 20, 12));
  EXPECT_EQ(log.updates[1].reference, "ZAB");
  EXPECT_EQ(log.updates[1].stratum, 1);
  EXPECT_DOUBLE_EQ(log.updates[1].frequency_ppm, -4.182);
  EXPECT_DOUBLE_EQ(log.updates[1].skew_ppm, 51.712);
  EXPECT_DOUBLE_EQ(log.updates[1].offset_s, -3.101e-4);
  // The filter's own line is no sample; chrony's "slow" sign turned round.
  ASSERT_EQ(log.samples.size(), 5u);
  EXPECT_NEAR(log.samples[0].utc - utc_seconds(2026, 12, 19, 19, 20, 0), 0.006731, 1e-6);
  EXPECT_DOUBLE_EQ(log.samples[0].offset_s, 0.25);
  EXPECT_EQ(log.samples[3].refid, "GPS");
}

TEST(ChronyLogs, SamplesCallByCallWithWhereChronyWasLeft) {
  ChronyLog log;
  parse_tracking_log(kTracking, &log);
  parse_refclocks_log(kRefclocks, &log);
  const std::vector<FedCall> calls = fed_calls(log, "ZAB");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].samples, 3);
  EXPECT_DOUBLE_EQ(calls[0].median_offset_s, 0.25);
  // The third sample shows which column was used: its raw -0.249 gives 0.249 here, while its
  // cooked -0.149 would give 0.149.
  EXPECT_DOUBLE_EQ(calls[0].lowest_offset_s, 0.249);
  EXPECT_DOUBLE_EQ(calls[0].highest_offset_s, 0.251);
  EXPECT_NEAR(calls[0].end - calls[0].start, 2, 0.001);
  ASSERT_TRUE(calls[0].after);
  // The call ends at about 19:20:02 and updates count until 60 seconds later, half of
  // kCallGapSeconds. Those at 19:20:04 and 19:20:12 both fall inside, and the later one replaces
  // the earlier.
  EXPECT_DOUBLE_EQ(calls[0].after->frequency_ppm, -4.182);
  EXPECT_EQ(calls[1].samples, 1);
  // Both updates are from the day before, ahead of this call's start.
  EXPECT_FALSE(calls[1].after);
  EXPECT_EQ(fed_calls(log, "GPS").size(), 1u);
  EXPECT_TRUE(fed_calls(log, "PPS").empty());
}

}  // namespace
}  // namespace chronex
