#include "client/clock_setting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/clock_reading.h"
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
    set_clocks(client, c.line);
    std::vector<std::string> calls;
    for (const auto& event : pc.events()) calls.push_back(event.what);
    EXPECT_EQ(calls, c.calls) << c.what;
    EXPECT_EQ(pc.console_output(), c.console) << c.what;
  }
}

}  // namespace
}  // namespace chronex
