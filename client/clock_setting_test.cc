#include "client/clock_setting.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>
#include <vector>

#include "client/clock_reading.h"
#include "client/test_verdict.h"
#include "platform/local_time.h"
#include "sim/sim_pc.h"

namespace chronex {
namespace {

TEST(PackedBcd, HoldsTwoDecimalDigitsInAByte) {
  const struct {
    int value;
    uint8_t bcd;
  } cases[] = {{0, 0x00}, {9, 0x09}, {10, 0x10}, {19, 0x19}, {47, 0x47}, {88, 0x88}, {99, 0x99}};
  for (const auto& c : cases) {
    EXPECT_EQ(to_bcd(c.value), c.bcd) << c.value;
    EXPECT_EQ(from_bcd(c.bcd), c.value) << c.value;
  }
}

struct SettingCase {
  const char* what;
  int utcdif, dsflag, atflag;
  bool dos_refuses, has_cmos;
  const char* line;
  std::vector<std::string> calls;  // what the PC saw, in order
  const char* console;
};

TEST(SetClocks, SetsBothClocksToTheLocalTimeOfTheLine) {
  const SettingCase cases[] = {
      {"a leap day, times before dates",
       -7,
       1,
       1,
       false,
       true,
       "\r\n88-03-01 05:10:20 00*",
       {"dos time 22:10:20.10", "dos date 1988-02-29", "cmos time 22 10 20 dl 1",
        "cmos date 19 88 02 29"},
       "\n Computer clock set.\n CMOS clock set."},
      {"no CMOS clock",
       -7,
       1,
       0,
       false,
       true,
       "\r\n88-03-01 05:10:20 00*",
       {"dos time 22:10:20.10", "dos date 1988-02-29"},
       "\n Computer clock set."},
      {"no daylight saving: the option is off, the hour not added",
       -7,
       0,
       1,
       false,
       true,
       "\r\n88-07-05 12:00:00 20*",
       {"dos time 05:00:00.10", "dos date 1988-07-05", "cmos time 05 00 00 dl 0",
        "cmos date 19 88 07 05"},
       "\n Computer clock set.\n CMOS clock set."},
      {"the option is on also when the countdown adds no hour",
       0,
       1,
       1,
       false,
       true,
       "\r\n88-12-01 12:00:00 00*",
       {"dos time 12:00:00.10", "dos date 1988-12-01", "cmos time 12 00 00 dl 1",
        "cmos date 19 88 12 01"},
       "\n Computer clock set.\n CMOS clock set."},
      {"today: the year 2026 and the century 20",
       -7,
       1,
       1,
       false,
       true,
       "\r\n26-12-15 17:02:57 00*",
       {"dos time 10:02:57.10", "dos date 2026-12-15", "cmos time 10 02 57 dl 1",
        "cmos date 20 26 12 15"},
       "\n Computer clock set.\n CMOS clock set."},
      {"back into 1999 from 2000",
       -5,
       1,
       1,
       false,
       true,
       "\r\n00-01-01 02:00:00 00*",
       {"dos time 21:00:00.10", "dos date 1999-12-31", "cmos time 21 00 00 dl 1",
        "cmos date 19 99 12 31"},
       "\n Computer clock set.\n CMOS clock set."},
      {"DOS refuses",
       -7,
       1,
       1,
       true,
       true,
       "\r\n88-03-01 05:10:20 00*",
       {"dos time 22:10:20.10 refused", "dos date 1988-02-29 refused", "cmos time 22 10 20 dl 1",
        "cmos date 19 88 02 29"},
       "\n Computer clock could not be set.\n CMOS clock set."},
      {"the BIOS refuses",
       -7,
       1,
       1,
       false,
       false,
       "\r\n88-03-01 05:10:20 00*",
       {"dos time 22:10:20.10", "dos date 1988-02-29", "cmos time 22 10 20 dl 1 refused",
        "cmos date 19 88 02 29 refused"},
       "\n Computer clock set.\n CMOS clock could not be set."},
      {"a line without a time code sets nothing",
       -7,
       1,
       1,
       false,
       true,
       "\r\n 10:30:05 UTC*",
       {},
       "\n No time code in line; clocks not set."},
  };
  for (const auto& c : cases) {
    sim::SimSetup setup;
    setup.dos_refuses_set = c.dos_refuses;
    setup.has_cmos = c.has_cmos;
    sim::SimPc pc(setup);
    Client client(pc);
    client.config.utcdif = static_cast<int16_t>(c.utcdif);
    client.config.dsflag = static_cast<int16_t>(c.dsflag);
    client.config.atflag = static_cast<int16_t>(c.atflag);
    set_clocks(client, verdict_in_steady_run(c.line));
    std::vector<std::string> calls;
    for (const auto& event : pc.events()) calls.push_back(event.what);
    EXPECT_EQ(calls, c.calls) << c.what;
    EXPECT_EQ(pc.console_output(), c.console) << c.what;
  }
}

// The PC's own zone against the local time of chronex.cfg's zone (US
// Mountain time with the service's daylight-saving countdown), at the
// instants the PC's zone is asked about.
TEST(SetClocks, SetsNothingWhenThePcsZoneDisagrees) {
  const char kSet[] = "\n Computer clock set.\n CMOS clock set.";
  const char kNotSet[] = "\n Computer clock could not be set.\n CMOS clock could not be set.";
  const char kMountain[] = "MST7MDT,M3.2.0,M11.1.0";
  const struct {
    const char* what;
    const char* zone;  // TZ of the PC
    int dsflag;
    const char* line;
    const char* console;
    const char* errors;
  } cases[] = {
      {"winter", kMountain, 1, "\r\n26-12-15 17:03:22 00*", kSet, ""},
      {"summer", kMountain, 1, "\r\n26-07-05 12:00:00 50*", kSet, ""},
      {"a second after daylight time began", kMountain, 1, "\r\n26-03-08 09:00:01 51*", kSet, ""},
      // The service ends daylight time at 2 o'clock standard time, an hour
      // after the zone's rule (2 o'clock daylight time): for that hour the
      // two disagree, and the clocks are left alone.
      {"in the hour after daylight time ended", kMountain, 1, "\r\n26-11-01 08:30:00 01*", kNotSet,
       "chronex: clocks not set: chronex.cfg's zone (line 3, with the service's daylight-saving "
       "hour) gives UTC-06:00 at 26-11-01 08:30:00 UTC, the system's zone UTC-07:00; set TZ to "
       "the zone of chronex.cfg, or line 3 of chronex.cfg to the system's zone\n"},
      {"after that hour", kMountain, 1, "\r\n26-11-01 09:00:01 01*", kSet, ""},
      {"a PC in UTC", "UTC0", 1, "\r\n26-12-15 17:03:22 00*", kNotSet,
       "chronex: clocks not set: chronex.cfg's zone (line 3, with the service's daylight-saving "
       "hour) gives UTC-07:00 at 26-12-15 17:03:22 UTC, the system's zone UTC+00:00; set TZ to "
       "the zone of chronex.cfg, or line 3 of chronex.cfg to the system's zone\n"},
      {"daylight saving off in chronex.cfg, on in the zone", kMountain, 0,
       "\r\n26-07-05 12:00:00 50*", kNotSet,
       "chronex: clocks not set: chronex.cfg's zone (line 3, with the service's daylight-saving "
       "hour) gives UTC-07:00 at 26-07-05 12:00:00 UTC, the system's zone UTC-06:00; set TZ to "
       "the zone of chronex.cfg, or line 3 of chronex.cfg to the system's zone\n"},
      {"a zone half an hour off", "IST-5:30", 1, "\r\n26-12-15 17:03:22 00*", kNotSet,
       "chronex: clocks not set: chronex.cfg's zone (line 3, with the service's daylight-saving "
       "hour) gives UTC-07:00 at 26-12-15 17:03:22 UTC, the system's zone UTC+05:30; set TZ to "
       "the zone of chronex.cfg, or line 3 of chronex.cfg to the system's zone\n"},
  };
  for (const auto& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    sim::SimSetup setup;
    setup.zone_offset = zone_offset_minutes;
    sim::SimPc pc(setup);
    Client client(pc);
    client.config.dsflag = static_cast<int16_t>(c.dsflag);
    set_clocks(client, verdict_in_steady_run(c.line));
    EXPECT_EQ(pc.console_output(), c.console) << c.what;
    EXPECT_EQ(pc.console_errors(), c.errors) << c.what;
    EXPECT_EQ(client.outcome.clock_not_set, c.console == kNotSet) << c.what;
    for (const auto& event : pc.events()) {
      EXPECT_EQ(c.console, kSet) << c.what << ": " << event.what;
    }
  }
}

}  // namespace
}  // namespace chronex
