#include "platform/hardware_clock_mode.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

std::string text(const LocalTime& t) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return buffer;
}

// What an RTC is given for an instant, and the instant its fields stand for:
// UTC whatever the zone, or the system zone's local time as hwclock keeps it.
TEST(HardwareClockMode, AnRtcGetsUtcOrTheSystemZonesLocalTime) {
  const char kMountain[] = "MST7MDT,M3.2.0,M11.1.0";
  const struct {
    const char* zone;
    HardwareClockMode mode;
    int64_t unix_seconds;
    const char* fields;
    bool read_back;  // the fields name this one instant
  } cases[] = {
      {kMountain, HardwareClockMode::kUtc, 1797354180, "2026-12-15 17:03:00", true},
      {kMountain, HardwareClockMode::kUtc, 1798772400, "2027-01-01 03:00:00", true},
      {kMountain, HardwareClockMode::kLocal, 1797354180, "2026-12-15 10:03:00", true},
      {kMountain, HardwareClockMode::kLocal, 1783252800, "2026-07-05 06:00:00", true},
      // The first pass of the hour the zone repeats is written as daylight
      // time; read back, the fields could be either pass.
      {kMountain, HardwareClockMode::kLocal, 1793518200, "2026-11-01 01:30:00", false},
      {"ABC+0:00:30", HardwareClockMode::kLocal, 1797354202, "2026-12-15 17:02:52", true},
      {"CET-1CEST,M3.5.0,M10.5.0/3", HardwareClockMode::kLocal, 1805544000, "2027-03-20 13:00:00",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.fields);
    setenv("TZ", c.zone, 1);
    tzset();
    const LocalTime fields = rtc_fields_of(c.mode, c.unix_seconds);
    EXPECT_EQ(text(fields), c.fields);
    int64_t instant = 0;
    ASSERT_TRUE(rtc_instant_of(c.mode, fields, &instant));
    if (c.read_back) {
      EXPECT_EQ(instant, c.unix_seconds);
    }
  }
  unsetenv("TZ");
  tzset();
}

TEST(HardwareClockMode, TheThirdLineOfTheAdjtimeFileSaysLocal) {
  ScratchFolder folder;
  const struct {
    const char* content;  // nullptr: no file
    HardwareClockMode mode;
  } cases[] = {
      {nullptr, HardwareClockMode::kUtc},
      {"0.000000 1700000000 0.000000\n1700000000\nUTC\n", HardwareClockMode::kUtc},
      {"0.000000 1700000000 0.000000\n1700000000\nLOCAL\n", HardwareClockMode::kLocal},
      {"0.0 0 0.0\r\n0\r\nLOCAL\r\n", HardwareClockMode::kLocal},
      {"0.0 0 0.0\n0\nLOCAL", HardwareClockMode::kLocal},
      {"0.0 0 0.0\n0\n", HardwareClockMode::kUtc},
      {"LOCAL\n", HardwareClockMode::kUtc},
      {"0.0 0 0.0\n0\nlocal\n", HardwareClockMode::kUtc},
  };
  for (const auto& c : cases) {
    const std::string path = folder.file("adjtime");
    std::remove(path.c_str());
    if (c.content != nullptr) write_file(path, c.content);
    EXPECT_EQ(hardware_clock_mode(path), c.mode) << (c.content ? c.content : "(none)");
  }
}

// A FIFO is not waited on, and a huge file is not read whole: both mean UTC
// at once, the FIFO with its reason.
TEST(HardwareClockMode, AFifoOrAHugeFileIsNotRead) {
  ScratchFolder folder;
  const std::string fifo = folder.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  std::string said;
  Reasons reasons([&](Severity, std::string_view text) { said += text; });
  EXPECT_EQ(hardware_clock_mode(fifo, &reasons), HardwareClockMode::kUtc);
  EXPECT_EQ(said, "chronex: adjtime file " + fifo +
                      " is a FIFO, not a regular file: the RTC is taken to keep UTC\n");
  // LOCAL behind a first line of 8 MB: not within what hwclock writes.
  const std::string huge = folder.file("huge");
  write_file(huge, std::string(8 << 20, '0') + "\n0\nLOCAL\n");
  EXPECT_EQ(hardware_clock_mode(huge), HardwareClockMode::kUtc);
}

}  // namespace
}  // namespace chronex
