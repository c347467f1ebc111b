/*
 * These tests set a simulated PC's clocks, run one service line through compare_clocks, and check
 * the exact console text. The fixture holds the settings and clock start times; compare builds a
 * new PC from them on each call, so a test changes setup or config first and then reads the
 * report, with the clock calls and standard error left in members. The cases cover the choice of
 * unit, the tick count, the CMOS part, the turn of the century and lines that are not usable.
 */
#include "client/clock_comparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/time_units.h"
#include "sim/sim_pc.h"
#include "testsupport/checked_lines.h"

namespace chronex {
namespace {

// The service's time in most of these tests: 88-02-26 10:30:05, sent with no
// zone and no daylight saving so that it is also the local time.
constexpr const char* kLine = "\r\n88-02-26 10:30:05 00*";
constexpr const char* kZabTime = "\n ZAB time     = 88-02-26 10:30:05.00";
// The heading ends in a newline and the CMOS time line begins with one, so the report shows a
// blank line between them.
constexpr const char* kCmosHeading = "\n\nCompare time of CMOS (Battery-run) Clock with ZAB.\n";

// The simulated clock counts microseconds, so hundredths are scaled: 14 becomes 140000.
sim::CivilTime at(int year, int month, int day, int hour, int minute, int second,
                  int hundredths = 0) {
  return {
      year, month, day, hour, minute, second, static_cast<int>(hundredths * kMicrosPerHundredth)};
}

// A simulated PC whose clocks read what the test sets, compared at once.
class CompareClocks : public testing::Test {
 protected:
  // Both clocks start at exactly the time in kLine and the zone is zero, so a difference in a
  // report comes only from what the test changed.
  CompareClocks() {
    config.utcdif = 0;
    config.dsflag = 0;
    config.atflag = 0;
    setup.dos_start = at(1988, 2, 26, 10, 30, 5);
    setup.cmos_start = at(1988, 2, 26, 10, 30, 5);
  }

  // Runs compare_clocks on the line; returns the report, keeps the PC calls
  // and standard error.
  std::string compare(const char* line) { return compare(verdict_in_steady_run(line)); }
  // Takes a ready verdict, so that a refused line can be compared without going through
  // verdict_in_steady_run.
  std::string compare(const TimeCodeVerdict& verdict) {
    sim::SimPc pc(setup);
    Client client(pc, config);
    compare_clocks({client.machine.console, config, client.clocks(), client.outcome},
                   timed_line(verdict, config.zone()));
    // Emptied first so that calls holds the events of the latest comparison only; the count of
    // four in the CMOS test relies on it.
    calls.clear();
    for (const auto& event : pc.events()) calls.push_back(event.what);
    errors = pc.console_errors();
    return pc.console_output();
  }

  sim::SimSetup setup;
  Configuration config;
  std::vector<std::string> calls;
  std::string errors;
};

// Ticks are the seconds times 18.2, truncated: 2.14 gives 38.9 and prints 38, while 0.05 gives
// 0.91 and counts as agreement. The limits are exclusive, so exactly ten minutes stays at 600
// seconds and exactly one day is 24 hours. Larger units drop what is below them: 08:31:00 is two
// hours less one minute slow, 119 minutes, and its five seconds vanish.
TEST_F(CompareClocks, ReportsTheDosClockInItsUnitWithTheTicks) {
  const struct {
    sim::CivilTime dos;
    const char* shown;   // the reading as the report shows it
    const char* report;  // what follows the two time lines
  } cases[] = {
      {at(1988, 2, 26, 10, 30, 7, 14), "88-02-26 10:30:07.14",
       "\n Computer clock fast by 2.14 seconds.\n Difference is 38 computer clock tick(s)."},
      {at(1988, 2, 26, 10, 30, 5, 5), "88-02-26 10:30:05.05",
       "\n Computer clock fast by 0.05 seconds.\n Clocks agree to within 1 computer clock tick."},
      {at(1988, 2, 26, 10, 30, 5, 6), "88-02-26 10:30:05.06",
       "\n Computer clock fast by 0.06 seconds.\n Difference is 1 computer clock tick(s)."},
      {at(1988, 2, 26, 10, 30, 5), "88-02-26 10:30:05.00",
       "\n Clocks agree to within 1 computer clock tick."},
      {at(1988, 2, 26, 10, 30, 0), "88-02-26 10:30:00.00",
       "\n Computer clock slow by 5.00 seconds.\n Difference is 91 computer clock tick(s)."},
      {at(1988, 2, 26, 10, 40, 5), "88-02-26 10:40:05.00",
       "\n Computer clock fast by 600.00 seconds.\n Difference is 10920 computer clock tick(s)."},
      {at(1988, 2, 26, 10, 20, 5), "88-02-26 10:20:05.00",
       "\n Computer clock slow by 600.00 seconds.\n Difference is 10920 computer clock tick(s)."},
      {at(1988, 2, 26, 10, 41, 5), "88-02-26 10:41:05.00",
       "\n Computer clock fast by 11.00 minutes."},
      {at(1988, 2, 26, 8, 31, 0), "88-02-26 08:31:00.00",
       "\n Computer clock slow by 119.00 minutes."},
      {at(1988, 2, 27, 10, 30, 5), "88-02-27 10:30:05.00",
       "\n Computer clock fast by 24.00 hours."},
      {at(1988, 3, 1, 10, 30, 5), "88-03-01 10:30:05.00", "\n Computer clock fast by 4.00 days."},
      {at(1988, 2, 20, 10, 30, 5), "88-02-20 10:30:05.00", "\n Computer clock slow by 6.00 days."},
  };
  for (const auto& c : cases) {
    setup.dos_start = c.dos;
    EXPECT_EQ(compare(kLine), std::string("\n Computer time= ") + c.shown + kZabTime + c.report)
        << c.shown;
  }
}

// The exact list also fixes the order of the reads, time before date.
TEST_F(CompareClocks, WithoutACmosClockReadsOnlyTheDosClock) {
  const std::string report = compare(kLine);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"dos read time 10:30:05.00", "dos read date 1988-02-26"}));
  EXPECT_EQ(report.find("CMOS"), std::string::npos) << report;
}

TEST_F(CompareClocks, ReportsTheCmosClockAfterTheDosClock) {
  // The DOS clock keeps its start from the fixture, so this part is the same for every CMOS case.
  const std::string dos_part = "\n Computer time= 88-02-26 10:30:05.00" + std::string(kZabTime) +
                               "\n Clocks agree to within 1 computer clock tick.";
  const struct {
    sim::CivilTime cmos;
    const char* report;  // what follows the CMOS heading
  } cases[] = {
      {at(1988, 2, 26, 10, 30, 3),
       "\nCMOS time= 88-02-26 10:30:03\nZAB  time= 88-02-26 10:30:05"
       "\n Computer clock slow by 2.00 seconds."},
      {at(1988, 2, 26, 10, 30, 5),
       "\nCMOS time= 88-02-26 10:30:05\nZAB  time= 88-02-26 10:30:05"
       "\n Time agrees to within 1 second."},
      // No tick line for the CMOS clock.
      {at(1988, 2, 26, 10, 30, 9),
       "\nCMOS time= 88-02-26 10:30:09\nZAB  time= 88-02-26 10:30:05"
       "\n Computer clock fast by 4.00 seconds."},
      {at(1988, 2, 26, 13, 29, 5),
       "\nCMOS time= 88-02-26 13:29:05\nZAB  time= 88-02-26 10:30:05"
       "\n Computer clock fast by 3.00 hours."},
  };
  config.atflag = 1;
  for (const auto& c : cases) {
    setup.cmos_start = c.cmos;
    EXPECT_EQ(compare(kLine), dos_part + kCmosHeading + c.report) << c.report;
    // Stops the test here if the count is wrong, because the next lines index the third and fourth
    // calls; the first two are the DOS reads.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].substr(0, 14), "cmos read time");
    EXPECT_EQ(calls[3].substr(0, 14), "cmos read date");
  }
}

// A failed CMOS read leaves the DOS part of the report whole and replaces only the lines after the
// heading.
TEST_F(CompareClocks, SaysSoWhenTheCmosClockCannotBeRead) {
  config.atflag = 1;
  setup.cmos_readable = false;
  EXPECT_EQ(compare(kLine), "\n Computer time= 88-02-26 10:30:05.00" + std::string(kZabTime) +
                                "\n Clocks agree to within 1 computer clock tick." + kCmosHeading +
                                "\n CMOS clock could not be read.");
}

TEST_F(CompareClocks, ShowsTwoDigitYearsAcrossTheCentury) {
  // The DOS clock a second and a half into 2000 against the service's last
  // second of 1999, the CMOS clock a second into 2000.
  config.atflag = 1;
  // One calendar day is not above one, so the steps go on: 24 - 23 is 1 hour, 60 - 59 is 1 minute,
  // and 60 - 59 + 0.50 is 1.50 seconds, or 27 whole ticks.
  setup.dos_start = at(2000, 1, 1, 0, 0, 0, 50);
  setup.cmos_start = at(2000, 1, 1, 0, 0, 0);
  // The two parts pad the year differently: the DOS line prints 2000 as a space and 0, the CMOS
  // line as 00.
  EXPECT_EQ(compare("\r\n99-12-31 23:59:59 00*"),
            "\n Computer time=  0-01-01 00:00:00.50\n ZAB time     = 99-12-31 23:59:59.00"
            "\n Computer clock fast by 1.50 seconds.\n Difference is 27 computer clock tick(s)." +
                std::string(kCmosHeading) +
                "\nCMOS time= 00-01-01 00:00:00\nZAB  time= 99-12-31 23:59:59"
                "\n Computer clock fast by 1.00 seconds.");

  // Seven hours behind, 17:02:57 from the service is 10:02:57 local, which both clocks show; the
  // year 26 must be taken as 2026 on both sides for them to agree.
  config.utcdif = -7;
  setup.dos_start = at(2026, 12, 15, 10, 2, 57);
  setup.cmos_start = at(2026, 12, 15, 10, 2, 57);
  EXPECT_EQ(compare("\r\n26-12-15 17:02:57 00*"),
            "\n Computer time= 26-12-15 10:02:57.00\n ZAB time     = 26-12-15 10:02:57.00"
            "\n Clocks agree to within 1 computer clock tick." +
                std::string(kCmosHeading) +
                "\nCMOS time= 26-12-15 10:02:57\nZAB  time= 26-12-15 10:02:57"
                "\n Time agrees to within 1 second.");
}

// The CMOS clock is switched on to show that its heading is left out too.
TEST_F(CompareClocks, ComparesNothingWithALineWithoutATimeCode) {
  config.atflag = 1;
  EXPECT_EQ(compare("\r\n 10:30:05 UTC*"), "\n No time code in line; clocks not compared.");
}

// Whatever the check refused the line for, standard error says why in the
// check's own words.
TEST_F(CompareClocks, ComparesNothingWithALineTheCheckRefuses) {
  config.atflag = 1;
  for (const RefusedLine& refused : refused_lines()) {
    // A usable verdict in the table would print a full report, so the test stops on it by name.
    ASSERT_FALSE(refused.verdict.usable()) << refused.what;
    EXPECT_EQ(compare(refused.verdict), "\n No time code in line; clocks not compared.")
        << refused.what;
    EXPECT_EQ(errors, "chronex: clocks not compared: " + refused.verdict.reason + "\n")
        << refused.what;
  }
}

}  // namespace
}  // namespace chronex
