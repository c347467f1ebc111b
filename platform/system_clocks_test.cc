#include "platform/system_clocks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>

#include "platform/hardware_clock_mode.h"
#include "platform/test_files.h"

namespace chronex {
namespace {

// An RTC that keeps its fields in memory and notes every write.
class FakeRtc : public RtcDevice {
 public:
  explicit FakeRtc(LocalTime fields) : fields_(fields) {}
  bool read(LocalTime* fields) override {
    *fields = fields_;
    return true;
  }
  bool write(const LocalTime& fields) override {
    fields_ = fields;
    return true;
  }
  LocalTime fields_;
};

std::string text(const LocalTime& t) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return buffer;
}

// The CMOS clock as the client sees it, local time under US Mountain rules,
// against what the RTC holds in either mode.
TEST(SystemClocks, TheCmosClockReadsAndSetsAsLocalTimeWhateverTheRtcKeeps) {
  setenv("TZ", "MST7MDT,M3.2.0,M11.1.0", 1);
  tzset();
  const struct {
    HardwareClockMode mode;
    LocalTime rtc;          // what the RTC holds
    const char* read;       // what the client reads
    LocalTime set;          // what the client sets
    const char* rtc_after;  // what the RTC then holds
  } cases[] = {
      {HardwareClockMode::kUtc,
       {2026, 12, 15, 17, 3, 0},
       "2026-12-15 10:03:00",
       {2026, 7, 5, 6, 0, 0},
       "2026-07-05 12:00:00"},
      // Across midnight and the end of a year, in UTC.
      {HardwareClockMode::kUtc,
       {2027, 1, 1, 3, 0, 0},
       "2026-12-31 20:00:00",
       {2026, 12, 31, 22, 30, 15},
       "2027-01-01 05:30:15"},
      {HardwareClockMode::kLocal,
       {2026, 12, 15, 17, 3, 0},
       "2026-12-15 17:03:00",
       {2026, 7, 5, 6, 0, 0},
       "2026-07-05 06:00:00"},
  };
  for (const auto& c : cases) {
    auto rtc = std::make_unique<FakeRtc>(c.rtc);
    FakeRtc& fake = *rtc;
    SystemClocks clocks(std::move(rtc), c.mode);
    LocalTime read;
    ASSERT_TRUE(clocks.cmos_read(&read));
    EXPECT_EQ(text(read), c.read);
    ASSERT_TRUE(clocks.cmos_write(c.set));
    EXPECT_EQ(text(fake.fields_), c.rtc_after) << c.read;
  }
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

}  // namespace
}  // namespace chronex
