#include "client/clock_setting.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "client/clock_reading.h"
#include "common/time_units.h"
#include "platform/clock_file.h"
#include "platform/linux_pc.h"
#include "platform/local_time.h"
#include "platform/waiting.h"
#include "sim/sim_pc.h"
#include "testsupport/checked_lines.h"
#include "testsupport/scratch_folder.h"
#include "testsupport/test_console.h"

namespace chronex {
namespace {

// What the setting works with, from a client made for the test.
ClockActions actions_of(Client& client) {
  return {client.machine.console, client.config, client.clocks(), client.outcome};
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
    Configuration config;
    Client client(pc, config);
    config.utcdif = static_cast<int16_t>(c.utcdif);
    config.dsflag = static_cast<int16_t>(c.dsflag);
    config.atflag = static_cast<int16_t>(c.atflag);
    set_clocks(actions_of(client), client.measured, client.run.unmeasured_setting,
               timed_line(verdict_in_steady_run(c.line), client.config.zone()));
    std::vector<std::string> calls;
    for (const auto& event : pc.events()) calls.push_back(event.what);
    EXPECT_EQ(calls, c.calls) << c.what;
    EXPECT_EQ(pc.console_output(), c.console) << c.what;
  }
}

// Whatever the check refused the line for, no clock is touched, and standard
// error says why in the check's own words.
TEST(SetClocks, SetsNothingFromALineTheCheckRefuses) {
  for (const RefusedLine& refused : refused_lines()) {
    ASSERT_FALSE(refused.verdict.usable()) << refused.what;
    sim::SimSetup setup;
    sim::SimPc pc(setup);
    Configuration config;
    Client client(pc, config);
    config.atflag = 1;
    set_clocks(actions_of(client), client.measured, client.run.unmeasured_setting,
               timed_line(refused.verdict, client.config.zone()));
    EXPECT_TRUE(pc.events().empty()) << refused.what;
    EXPECT_EQ(pc.console_output(), "\n No time code in line; clocks not set.") << refused.what;
    EXPECT_EQ(pc.console_errors(), "chronex: clocks not set: " + refused.verdict.reason + "\n")
        << refused.what;
  }
}

// The Linux PC over a clock file, whatever the system's zone: the DOS clock
// lands on the line's UTC plus the time since its on-time character arrived
// (a quarter of a second before the setting here), the CMOS clock (an RTC in
// UTC) on the line's UTC second, and both read back as chronex.cfg's local
// time.
TEST(SetClocks, PutsTheLinuxClocksAtTheServicesUtcWhateverTheSystemsZone) {
  const char kMountain[] = "MST7MDT,M3.2.0,M11.1.0";
  const struct {
    const char* what;
    const char* zone;  // TZ of the PC; nullptr: unset
    int utcdif, dsflag;
    const char* line;
    const char* clock_file;  // before the setting
    time_t utc;              // the line's time code
    const char* local;       // chronex.cfg's local time of it
  } cases[] = {
      {"Berlin, daylight saving on, in the weeks the US change comes first",
       "CET-1CEST,M3.5.0,M10.5.0/3", 1, 1, "\r\n27-03-20 12:00:00 50*", "", 1805544000,
       "2027-03-20 14:00:00"},
      {"Berlin, daylight saving off, in summer", "CET-1CEST,M3.5.0,M10.5.0/3", 1, 0,
       "\r\n27-07-05 12:00:00 50*", "", 1814788800, "2027-07-05 13:00:00"},
      // The service ends daylight time at 2 o'clock standard time, an hour
      // after the zone's rule: the service's hour counts.
      {"the hour after the zone ended daylight time", kMountain, -7, 1, "\r\n26-11-01 08:30:00 01*",
       "", 1793521800, "2026-11-01 02:30:00"},
      // The first pass of the hour the zone repeats, from a clock a day off:
      // the date is set after the time, from a time of day in that hour.
      {"the first pass of the repeated hour", kMountain, -7, 1, "\r\n26-11-01 07:30:00 01*",
       "dos -86400\n", 1793518200, "2026-11-01 01:30:00"},
      {"a system zone of +05:30", "IST-5:30", 5, 0, "\r\n26-12-15 17:03:22 00*", "", 1797354202,
       "2026-12-15 22:03:22"},
      {"a system zone whose offset has seconds", "ABC+0:00:30", 0, 0, "\r\n26-12-15 17:03:22 00*",
       "", 1797354202, "2026-12-15 17:03:22"},
      {"TZ unset", nullptr, -7, 1, "\r\n26-12-15 17:03:22 00*", "", 1797354202,
       "2026-12-15 10:03:22"},
      {"TZ invalid", "No/Such/Zone", -7, 1, "\r\n26-12-15 17:03:22 00*", "", 1797354202,
       "2026-12-15 10:03:22"},
  };
  // Every case's PC writes to one console file of the test's own.
  ScratchFolder console_folder;
  TestConsole console(console_folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.zone != nullptr) {
      setenv("TZ", c.zone, 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    ScratchFolder folder;
    LinuxPcSetup setup;
    console.use_in(&setup);
    setup.clock_file = folder.file("clock");
    setup.adjtime = folder.file("no-adjtime");  // an RTC in UTC
    setup.lpt_file = folder.file("lpt");
    write_file(*setup.clock_file, c.clock_file);
    LinuxPc pc(setup);
    Configuration config;
    Client client(pc, config);
    config.utcdif = static_cast<int16_t>(c.utcdif);
    config.dsflag = static_cast<int16_t>(c.dsflag);
    config.atflag = 1;

    // The setting reads the system clock somewhere in between; on a loaded
    // machine the two readings may be far apart, so the offsets are
    // bracketed.
    TimedLine line = timed_line(verdict_in_steady_run(c.line), client.config.zone());
    const int64_t arrived_ns = monotonic_now_ns() - 250'000'000;
    line.time->arrival.monotonic_ns = arrived_ns;
    // The system clock minus the monotonic one, which the setting's two
    // readings share.
    const int64_t system_ahead_us = system_now_us() - monotonic_now_us();
    const int64_t before = system_now_us();
    set_clocks(actions_of(client), client.measured, client.run.unmeasured_setting, line);
    const int64_t after = system_now_us();
    EXPECT_FALSE(client.outcome.clock_not_set);
    const ClockOffsets offsets = read_clock_offsets(*setup.clock_file).value();
    // The clock set to the line's second plus (setting - arrival) on the
    // monotonic clock: its offset from the system clock is the line's second
    // less the arrival, by the system clock. A bound of a millisecond for
    // the readings' own microseconds; 0.10 s or a lost arrival is far out.
    const int64_t dos_us =
        c.utc * kMicrosPerSecond - (arrived_ns / kNanosPerMicro + system_ahead_us);
    EXPECT_NEAR(offsets.dos_us, dos_us, kMicrosPerMilli);
    // The CMOS clock keeps the phase of its seconds, here the system clock's.
    EXPECT_LE(offsets.cmos_us / kMicrosPerSecond, c.utc - before / kMicrosPerSecond);
    EXPECT_GE(offsets.cmos_us / kMicrosPerSecond, c.utc - after / kMicrosPerSecond);
    EXPECT_EQ(offsets.cmos_us % kMicrosPerSecond, 0);

    const ClockReadings clocks = read_clocks(client.clocks(), line.time);
    ASSERT_TRUE(clocks.dos_read);
    const ClockReading& dos = clocks.dos;
    char shown[64];
    std::snprintf(shown, sizeof shown, "%04d-%02d-%02d %02d:%02d:%02d", 1900 + dos.year, dos.month,
                  dos.day, dos.hour, dos.minute, dos.second);
    EXPECT_EQ(std::string(shown), c.local);
  }
  std::string said;
  for (size_t i = 0; i < std::size(cases); ++i) said += "\n Computer clock set.\n CMOS clock set.";
  EXPECT_EQ(console.text(), said);
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace chronex
