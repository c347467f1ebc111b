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
// The fields of the hour the zone repeats stand for two instants; the one
// nearer to the system clock is taken.
TEST(HardwareClockMode, AnRtcGetsUtcOrTheSystemZonesLocalTime) {
  const char kMountain[] = "MST7MDT,M3.2.0,M11.1.0";
  const int64_t kFirstPass = 1793518200;          // 2026-11-01 07:30 UTC, 01:30 MDT
  const int64_t kSecondPass = kFirstPass + 3600;  // 01:30 MST
  const struct {
    const char* zone;
    HardwareClockMode mode;
    int64_t unix_seconds;
    const char* fields;
    int64_t system_clock_off;  // the system clock minus the instant, in seconds
  } cases[] = {
      {kMountain, HardwareClockMode::kUtc, 1797354180, "2026-12-15 17:03:00", 0},
      {kMountain, HardwareClockMode::kUtc, 1798772400, "2027-01-01 03:00:00", 0},
      {kMountain, HardwareClockMode::kLocal, 1797354180, "2026-12-15 10:03:00", 0},
      {kMountain, HardwareClockMode::kLocal, 1783252800, "2026-07-05 06:00:00", 0},
      // A system clock hours off still places a time shown once.
      {kMountain, HardwareClockMode::kLocal, 1783252800, "2026-07-05 06:00:00", -5 * 3600},
      {kMountain, HardwareClockMode::kLocal, kFirstPass, "2026-11-01 01:30:00", 0},
      {kMountain, HardwareClockMode::kLocal, kSecondPass, "2026-11-01 01:30:00", 0},
      // A clock a few minutes off, read near the end of either pass.
      {kMountain, HardwareClockMode::kLocal, kFirstPass + 1500, "2026-11-01 01:55:00", 600},
      {kMountain, HardwareClockMode::kLocal, kSecondPass - 1500, "2026-11-01 01:05:00", -600},
      {"ABC+0:00:30", HardwareClockMode::kLocal, 1797354202, "2026-12-15 17:02:52", 0},
      {"CET-1CEST,M3.5.0,M10.5.0/3", HardwareClockMode::kLocal, 1805544000, "2027-03-20 13:00:00",
       0},
      {"CET-1CEST,M3.5.0,M10.5.0/3", HardwareClockMode::kLocal, 1792886400, "2026-10-25 02:00:00",
       1200},
      {"CET-1CEST,M3.5.0,M10.5.0/3", HardwareClockMode::kLocal, 1792890000, "2026-10-25 02:00:00",
       -1200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.fields + " " + std::to_string(c.unix_seconds));
    setenv("TZ", c.zone, 1);
    tzset();
    const LocalTime fields = rtc_fields_of(c.mode, c.unix_seconds);
    EXPECT_EQ(text(fields), c.fields);
    const std::optional<int64_t> instant =
        rtc_instant_of(c.mode, fields, c.unix_seconds + c.system_clock_off);
    ASSERT_TRUE(instant);
    EXPECT_EQ(*instant, c.unix_seconds);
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
