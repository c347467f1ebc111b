#include "client/clock_comparison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/clock_test_pc.h"

namespace chronex {
namespace {

// The service's time in most of these tests: 88-02-26 10:30:05, sent with no
// zone and no daylight saving so that it is also the local time.
constexpr const char* kLine = "\r\n88-02-26 10:30:05 00*";
constexpr const char* kZabTime = "\n ZAB time     = 88-02-26 10:30:05.00";
constexpr const char* kCmosHeading = "\n\nCompare time of CMOS (Battery-run) Clock with ZAB.\n";

class CompareClocks : public testing::Test {
 protected:
  CompareClocks() : client(pc) {
    client.config.utcdif = 0;
    client.config.dsflag = 0;
    client.config.atflag = 0;
    pc.dos_date = {1988, 2, 26};
    pc.dos_time = {10, 30, 5, 0};
    pc.rtc_date = {0x19, 0x88, 0x02, 0x26};
    pc.rtc_time = {0x10, 0x30, 0x05};
  }

  ClockTestPc pc;
  Client client;
};

TEST_F(CompareClocks, ReportsTheDosClockInItsUnitWithTheTicks) {
  const struct {
    DosDate date;
    DosTime time;
    const char* shown;   // the reading as the report shows it
    const char* report;  // what follows the two time lines
  } cases[] = {
      {{1988, 2, 26},
       {10, 30, 7, 14},
       "88-02-26 10:30:07.14",
       "\n Computer clock fast by 2.14 seconds.\n Difference is 38 computer clock tick(s)."},
      {{1988, 2, 26},
       {10, 30, 5, 5},
       "88-02-26 10:30:05.05",
       "\n Computer clock fast by 0.05 seconds.\n Clocks agree to within 1 computer clock tick."},
      {{1988, 2, 26},
       {10, 30, 5, 6},
       "88-02-26 10:30:05.06",
       "\n Computer clock fast by 0.06 seconds.\n Difference is 1 computer clock tick(s)."},
      {{1988, 2, 26},
       {10, 30, 5, 0},
       "88-02-26 10:30:05.00",
       "\n Clocks agree to within 1 computer clock tick."},
      {{1988, 2, 26},
       {10, 30, 0, 0},
       "88-02-26 10:30:00.00",
       "\n Computer clock slow by 5.00 seconds.\n Difference is 91 computer clock tick(s)."},
      {{1988, 2, 26},
       {10, 40, 5, 0},
       "88-02-26 10:40:05.00",
       "\n Computer clock fast by 600.00 seconds.\n Difference is 10920 computer clock tick(s)."},
      {{1988, 2, 26},
       {10, 20, 5, 0},
       "88-02-26 10:20:05.00",
       "\n Computer clock slow by 600.00 seconds.\n Difference is 10920 computer clock tick(s)."},
      {{1988, 2, 26},
       {10, 41, 5, 0},
       "88-02-26 10:41:05.00",
       "\n Computer clock fast by 11.00 minutes."},
      {{1988, 2, 26},
       {8, 31, 0, 0},
       "88-02-26 08:31:00.00",
       "\n Computer clock slow by 119.00 minutes."},
      {{1988, 2, 27},
       {10, 30, 5, 0},
       "88-02-27 10:30:05.00",
       "\n Computer clock fast by 24.00 hours."},
      {{1988, 3, 1},
       {10, 30, 5, 0},
       "88-03-01 10:30:05.00",
       "\n Computer clock fast by 4.00 days."},
      {{1988, 2, 20},
       {10, 30, 5, 0},
       "88-02-20 10:30:05.00",
       "\n Computer clock slow by 6.00 days."},
  };
  for (const auto& c : cases) {
    pc.console.clear();
    pc.dos_date = c.date;
    pc.dos_time = c.time;
    compare_clocks(client, kLine);
    EXPECT_EQ(pc.console, std::string("\n Computer time= ") + c.shown + kZabTime + c.report)
        << c.shown;
  }
}

TEST_F(CompareClocks, WithoutACmosClockReadsOnlyTheDosClock) {
  compare_clocks(client, kLine);
  EXPECT_EQ(pc.calls, (std::vector<std::string>{"dos read time", "dos read date"}));
  EXPECT_EQ(pc.console.find("CMOS"), std::string::npos) << pc.console;
}

TEST_F(CompareClocks, ReportsTheCmosClockAfterTheDosClock) {
  const std::string dos_part = "\n Computer time= 88-02-26 10:30:05.00" + std::string(kZabTime) +
                               "\n Clocks agree to within 1 computer clock tick.";
  const struct {
    RtcDate date;
    RtcTime time;
    const char* report;  // what follows the CMOS heading
  } cases[] = {
      {{0x19, 0x88, 0x02, 0x26},
       {0x10, 0x30, 0x03},
       "\nCMOS time= 88-02-26 10:30:03\nZAB  time= 88-02-26 10:30:05"
       "\n Computer clock slow by 2.00 seconds."},
      {{0x19, 0x88, 0x02, 0x26},
       {0x10, 0x30, 0x05},
       "\nCMOS time= 88-02-26 10:30:05\nZAB  time= 88-02-26 10:30:05"
       "\n Time agrees to within 1 second."},
      // No tick line for the CMOS clock, and its century byte is not read.
      {{0x00, 0x88, 0x02, 0x26},
       {0x10, 0x30, 0x09},
       "\nCMOS time= 88-02-26 10:30:09\nZAB  time= 88-02-26 10:30:05"
       "\n Computer clock fast by 4.00 seconds."},
      {{0x19, 0x88, 0x02, 0x26},
       {0x13, 0x29, 0x05},
       "\nCMOS time= 88-02-26 13:29:05\nZAB  time= 88-02-26 10:30:05"
       "\n Computer clock fast by 3.00 hours."},
  };
  client.config.atflag = 1;
  for (const auto& c : cases) {
    pc.console.clear();
    pc.calls.clear();
    pc.rtc_date = c.date;
    pc.rtc_time = c.time;
    compare_clocks(client, kLine);
    EXPECT_EQ(pc.console, dos_part + kCmosHeading + c.report) << c.report;
    EXPECT_EQ(pc.calls, (std::vector<std::string>{"dos read time", "dos read date", "rtc read time",
                                                  "rtc read date"}));
  }
}

TEST_F(CompareClocks, SaysSoWhenTheCmosClockCannotBeRead) {
  client.config.atflag = 1;
  pc.rtc_readable = false;
  compare_clocks(client, kLine);
  EXPECT_EQ(pc.console, "\n Computer time= 88-02-26 10:30:05.00" + std::string(kZabTime) +
                            "\n Clocks agree to within 1 computer clock tick." + kCmosHeading +
                            "\n CMOS clock could not be read.");
}

TEST_F(CompareClocks, ShowsTwoDigitYearsAcrossTheCentury) {
  // The DOS clock a second and a half into 2000 against the service's last
  // second of 1999; the CMOS clock in 2026 against the service in 2026.
  client.config.atflag = 1;
  pc.dos_date = {2000, 1, 1};
  pc.dos_time = {0, 0, 0, 50};
  pc.rtc_date = {0x20, 0x00, 0x01, 0x01};
  pc.rtc_time = {0x00, 0x00, 0x00};
  compare_clocks(client, "\r\n99-12-31 23:59:59 00*");
  EXPECT_EQ(pc.console,
            "\n Computer time=  0-01-01 00:00:00.50\n ZAB time     = 99-12-31 23:59:59.00"
            "\n Computer clock fast by 1.50 seconds.\n Difference is 27 computer clock tick(s)." +
                std::string(kCmosHeading) +
                "\nCMOS time= 00-01-01 00:00:00\nZAB  time= 99-12-31 23:59:59"
                "\n Computer clock fast by 1.00 seconds.");

  pc.console.clear();
  pc.dos_date = {2026, 12, 15};
  pc.dos_time = {10, 2, 57, 0};
  pc.rtc_date = {0x20, 0x26, 0x12, 0x15};
  pc.rtc_time = {0x10, 0x02, 0x57};
  client.config.utcdif = -7;
  compare_clocks(client, "\r\n26-12-15 17:02:57 00*");
  EXPECT_EQ(pc.console,
            "\n Computer time= 26-12-15 10:02:57.00\n ZAB time     = 26-12-15 10:02:57.00"
            "\n Clocks agree to within 1 computer clock tick." +
                std::string(kCmosHeading) +
                "\nCMOS time= 26-12-15 10:02:57\nZAB  time= 26-12-15 10:02:57"
                "\n Time agrees to within 1 second.");
}

TEST_F(CompareClocks, ComparesNothingWithALineWithoutATimeCode) {
  client.config.atflag = 1;
  compare_clocks(client, "\r\n 10:30:05 UTC*");
  EXPECT_EQ(pc.console, "\n No time code in line; clocks not compared.");
}

}  // namespace
}  // namespace chronex
