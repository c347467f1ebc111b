#include "client/clock_setting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/clock_reading.h"
#include "client/clock_test_pc.h"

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
  bool dos_accepts, rtc_accepts;
  const char* line;
  std::vector<std::string> calls;
  const char* console;
  int daylight_saving;  // the CMOS clock's option; -1 when it is not set
};

TEST(SetClocks, SetsBothClocksToTheLocalTimeOfTheLine) {
  const SettingCase cases[] = {
      {"a leap day, times before dates",
       -7,
       1,
       1,
       true,
       true,
       "\r\n88-03-01 05:10:20 00*",
       {"dos set time 22:10:20.10", "dos set date 1988-02-29", "rtc set time 22:10:20",
        "rtc set date 1988-02-29"},
       "\n Computer clock set.\n CMOS clock set.",
       1},
      {"no CMOS clock",
       -7,
       1,
       0,
       true,
       true,
       "\r\n88-03-01 05:10:20 00*",
       {"dos set time 22:10:20.10", "dos set date 1988-02-29"},
       "\n Computer clock set.",
       -1},
      {"no daylight saving: the option is off, the hour not added",
       -7,
       0,
       1,
       true,
       true,
       "\r\n88-07-05 12:00:00 20*",
       {"dos set time 05:00:00.10", "dos set date 1988-07-05", "rtc set time 05:00:00",
        "rtc set date 1988-07-05"},
       "\n Computer clock set.\n CMOS clock set.",
       0},
      {"the option is on also when the countdown adds no hour",
       0,
       1,
       1,
       true,
       true,
       "\r\n88-12-01 12:00:00 00*",
       {"dos set time 12:00:00.10", "dos set date 1988-12-01", "rtc set time 12:00:00",
        "rtc set date 1988-12-01"},
       "\n Computer clock set.\n CMOS clock set.",
       1},
      {"today: the year 2026 and the century 20",
       -7,
       1,
       1,
       true,
       true,
       "\r\n26-12-15 17:02:57 00*",
       {"dos set time 10:02:57.10", "dos set date 2026-12-15", "rtc set time 10:02:57",
        "rtc set date 2026-12-15"},
       "\n Computer clock set.\n CMOS clock set.",
       1},
      {"back into 1999 from 2000",
       -5,
       1,
       1,
       true,
       true,
       "\r\n00-01-01 02:00:00 00*",
       {"dos set time 21:00:00.10", "dos set date 1999-12-31", "rtc set time 21:00:00",
        "rtc set date 1999-12-31"},
       "\n Computer clock set.\n CMOS clock set.",
       1},
      {"DOS refuses",
       -7,
       1,
       1,
       false,
       true,
       "\r\n88-03-01 05:10:20 00*",
       {"dos set time 22:10:20.10", "dos set date 1988-02-29", "rtc set time 22:10:20",
        "rtc set date 1988-02-29"},
       "\n Computer clock could not be set.\n CMOS clock set.",
       1},
      {"the BIOS refuses",
       -7,
       1,
       1,
       true,
       false,
       "\r\n88-03-01 05:10:20 00*",
       {"dos set time 22:10:20.10", "dos set date 1988-02-29", "rtc set time 22:10:20",
        "rtc set date 1988-02-29"},
       "\n Computer clock set.\n CMOS clock could not be set.",
       1},
      {"a line without a time code sets nothing",
       -7,
       1,
       1,
       true,
       true,
       "\r\n 10:30:05 UTC*",
       {},
       "\n No time code in line; clocks not set.",
       -1},
  };
  for (const auto& c : cases) {
    ClockTestPc pc;
    pc.dos_accepts = c.dos_accepts;
    pc.rtc_accepts = c.rtc_accepts;
    Client client(pc);
    client.config.utcdif = static_cast<int16_t>(c.utcdif);
    client.config.dsflag = static_cast<int16_t>(c.dsflag);
    client.config.atflag = static_cast<int16_t>(c.atflag);
    set_clocks(client, c.line);
    EXPECT_EQ(pc.calls, c.calls) << c.what;
    EXPECT_EQ(pc.console, c.console) << c.what;
    EXPECT_EQ(pc.daylight_saving, c.daylight_saving < 0 ? 0xEE : c.daylight_saving) << c.what;
  }
}

}  // namespace
}  // namespace chronex
