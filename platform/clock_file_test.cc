#include "platform/clock_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>

#include "common/time_units.h"
#include "machine/packed_bcd.h"
#include "platform/linux_pc.h"
#include "testsupport/scratch_folder.h"
#include "testsupport/test_console.h"

namespace chronex {
namespace {

TEST(ClockOffsets, ReadFromTheFile) {
  const struct {
    const char* text;  // nullptr: no file
    int64_t dos_us;
    int64_t cmos_us;
  } cases[] = {
      {nullptr, 0, 0},
      {"", 0, 0},
      {"dos 12.5\r\ncmos -3\r\n", 12500000, -3000000},
      {"cmos -0.25\n", 0, -250000},
      {"dos -300.000001\n", -300000001, 0},
      {"dos junk\ncmos 7\n", 0, 7000000},
      {"dos 5", 5000000, 0},  // no line end
      // Values no clock can hold read as 0, like a non-number; the bound is
      // kept exactly.
      {"dos 9.2233e12\ncmos 1e300\n", 0, 0},
      {"dos -1e10\ncmos 10000000000.000001\n", -10000000000000000, 0},
      {"dos nan\ncmos -inf\n", 0, 0},
      {"dos 1e-300\ncmos 0x10\n", 0, 16000000},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    const std::string path = folder.file("clock");
    if (c.text != nullptr) write_file(path, c.text);
    const Result<ClockOffsets> offsets = read_clock_offsets(path);
    ASSERT_TRUE(offsets.ok());
    EXPECT_EQ(offsets->dos_us, c.dos_us) << (c.text ? c.text : "no file");
    EXPECT_EQ(offsets->cmos_us, c.cmos_us) << (c.text ? c.text : "no file");
  }
}

TEST(ClockOffsets, WrittenWholeWithDosLineEnds) {
  ScratchFolder folder;
  const std::string path = folder.file("clock");
  write_file(path, "dos 1\n");
  ASSERT_TRUE(write_clock_offsets(path, {-300123456, 5}).ok());
  EXPECT_EQ(read_file(path), "dos -300.123456\r\ncmos 0.000005\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("")), {}), 1);
  const Result<ClockOffsets> back = read_clock_offsets(path);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->dos_us, -300123456);
  EXPECT_EQ(back->cmos_us, 5);
}

TEST(ClockOffsets, UnwritableFileIsRefused) {
  ScratchFolder folder;
  EXPECT_FALSE(write_clock_offsets(folder.file("missing/clock"), {1, 1}).ok());

  // An empty path (CHRONEX_CLOCK set but empty) leaves the working folder's
  // own files alone.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.file(""));
  write_file(".new", "someone's file");
  EXPECT_FALSE(write_clock_offsets("", {1, 1}).ok());
  EXPECT_EQ(read_file(".new"), "someone's file");
  std::filesystem::current_path(before);
}

// Setting a clock through a symbolic link rewrites the file it points to;
// the link stays.
TEST(ClockOffsets, WrittenThroughSymbolicLinks) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.file("real"));
  write_file(folder.file("real/clock"), "dos 1\n");
  std::filesystem::create_symlink("real/clock", folder.file("hop"));
  std::filesystem::create_symlink(folder.file("hop"), folder.file("clock"));
  ASSERT_TRUE(write_clock_offsets(folder.file("clock"), {2000000, 0}).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("clock")));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.file("hop")));
  EXPECT_EQ(read_file(folder.file("real/clock")), "dos 2.000000\r\ncmos 0.000000\r\n");
  // Nothing is left beside the link, nor beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("")), {}), 3);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("real")), {}), 1);
}

// The folder may be open to others: a link laid where the new file would
// be is not followed, so the file it names is not overwritten, and the clock
// file stays a file of its own.
TEST(ClockOffsets, ALinkLaidBesideTheFileIsNotFollowed) {
  ScratchFolder folder;
  const std::string path = folder.file("clock");
  write_file(folder.file("victim"), "not a clock");
  for (const char* name : {"clock.new", "clock.new.000000000000"}) {
    std::filesystem::create_symlink(folder.file("victim"), folder.file(name));
  }
  ASSERT_TRUE(write_clock_offsets(path, {1000000, 0}).ok());
  EXPECT_EQ(read_file(folder.file("victim")), "not a clock");
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(read_file(path), "dos 1.000000\r\ncmos 0.000000\r\n");
  // The victim, the two links and the clock file: nothing else is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("")), {}), 4);
}

// In a sticky folder that everyone may write to (/tmp), a clock file that
// is another user's link is not followed to be replaced, as the kernel's
// fs.protected_symlinks would not follow it: the file it leads to stays, and
// the reason names the link.
TEST(ClockOffsets, ALinkTheKernelWouldNotFollowIsNotReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to lay a link of another user";
  ScratchFolder folder;
  ASSERT_EQ(chmod(folder.file("").c_str(), 01777), 0);
  const std::string path = folder.file("clock");
  write_file(folder.file("victim"), "dos 0\r\ncmos 0\r\n");
  std::filesystem::create_symlink(folder.file("victim"), path);
  ASSERT_EQ(lchown(path.c_str(), 65534, static_cast<gid_t>(-1)), 0);
  const Status written = write_clock_offsets(path, {1000000, 0});
  ASSERT_FALSE(written.ok());
  const std::string& said = written.failure().why;
  EXPECT_EQ(read_file(folder.file("victim")), "dos 0\r\ncmos 0\r\n");
  EXPECT_EQ(said.rfind("cannot write the clock file " + path + ": " + path +
                           " is a symbolic link of the user nobody in ",
                       0),
            0u)
      << said;
  ASSERT_EQ(chmod(folder.file("").c_str(), 0700), 0);
}

// A FIFO or a folder is no clock file, and a clock file that cannot be read
// holds offsets nobody knows: refused at once, never waited on, never read
// as some other clock (the system clock looked right while it was not),
// never rewritten (the other clock's offset would be lost), and left as it
// was.
TEST(ClockFileNotReadable, NeitherClockReadsNorSets) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string reason;  // on standard error, the path after its first part
    std::string after;
  } cases[] = {
      {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); }, "chronex: clock file ",
       " is a FIFO, not a regular file: neither clock can be read or set\n"},
      {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0755); }, "chronex: clock file ",
       " is a folder, not a regular file: neither clock can be read or set\n"},
      {"a loop of links", [](const std::string& p) { EXPECT_EQ(symlink(p.c_str(), p.c_str()), 0); },
       "chronex: cannot read the clock file ", ": Too many levels of symbolic links\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string path = folder.file("clock");
    c.make(path);
    EXPECT_FALSE(read_clock_offsets(path).ok());
    std::string said;
    Reasons reasons([&said](Severity, std::string_view text) { said += text; });
    ClockFile clocks(path, &reasons);
    EXPECT_FALSE(clocks.dos_now_us());
    const LocalTime cmos;
    EXPECT_FALSE(clocks.cmos_read());
    EXPECT_FALSE(clocks.dos_set_us(0));
    EXPECT_FALSE(clocks.cmos_write(cmos));
    EXPECT_EQ(said, c.reason + path + c.after);

    LinuxPcSetup setup;
    TestConsole console(folder);
    console.use_in(&setup);
    setup.clock_file = path;
    setup.lpt_file = folder.file("lpt");
    LinuxPc pc(setup);
    DosTime time;
    DosDate date;
    EXPECT_FALSE(pc.dos_get_time());
    EXPECT_FALSE(pc.dos_get_date());
    RtcTime rtc;
    EXPECT_FALSE(pc.rtc_read_time());
    EXPECT_FALSE(pc.dos_set_time({12, 0, 0, 0}));
    EXPECT_FALSE(pc.rtc_set_date({0x20, 0x26, 0x01, 0x01}));
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode));
  }
}

// The Linux PC over a clock file, its clocks shown in Central European
// summer time while the system's zone (TZ) is US Mountain time, which plays
// no part.
class ClockFilePc : public testing::Test {
 protected:
  static constexpr int kZoneS = 2 * 3600;

  ClockFilePc() {
    setenv("TZ", "MST7MDT,M3.2.0,M11.1.0", 1);
    tzset();
    LinuxPcSetup setup;
    console_.use_in(&setup);
    setup.clock_file = path_;
    setup.adjtime = folder_.file("no-adjtime");
    setup.lpt_file = folder_.file("lpt");
    pc_ = std::make_unique<LinuxPc>(setup);
    pc_->set_clock_zone(kZoneS);
  }

  ScratchFolder folder_;
  TestConsole console_{folder_};
  std::string path_ = folder_.file("clock");
  std::unique_ptr<LinuxPc> pc_;
};

TEST_F(ClockFilePc, DosClockReadsInItsZonePlusItsOffset) {
  write_file(path_, "dos 3600\n");
  const LocalTime expected = fields_in_zone(system_now_us() + 3600000000, kZoneS);
  const std::optional<DosTime> time = pc_->dos_get_time();
  ASSERT_TRUE(time);
  const std::optional<DosDate> date = pc_->dos_get_date();
  ASSERT_TRUE(date);
  EXPECT_EQ(date->year, expected.year);
  EXPECT_EQ(date->month, expected.month);
  EXPECT_EQ(date->day, expected.day);
  const int seconds = time->hour * 3600 + time->minute * 60 + time->second;
  const int expected_seconds = expected.hour * 3600 + expected.minute * 60 + expected.second;
  EXPECT_NEAR(seconds, expected_seconds, 1);
}

TEST_F(ClockFilePc, SetDosClockReadsBackWhatWasSet) {
  const struct {
    DosDate date;
    DosTime time;
  } cases[] = {
      {{1988, 2, 29}, {22, 10, 20, 10}},
      {{2026, 7, 1}, {10, 0, 0, 10}},  // daylight time, set from standard time or back
      {{2026, 12, 15}, {0, 0, 0, 0}},
      {{1980, 1, 1}, {12, 30, 45, 50}},
      {{2099, 12, 31}, {23, 59, 58, 50}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(pc_->dos_set_time(c.time));
    ASSERT_TRUE(pc_->dos_set_date(c.date));
    const std::optional<DosTime> time = pc_->dos_get_time();
    ASSERT_TRUE(time);
    const std::optional<DosDate> date = pc_->dos_get_date();
    ASSERT_TRUE(date);
    EXPECT_EQ(date->year, c.date.year);
    EXPECT_EQ(date->month, c.date.month);
    EXPECT_EQ(date->day, c.date.day);
    // What passed between setting and reading (file writes on a busy machine).
    const auto hundredths = [](const DosTime& t) {
      return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
    };
    EXPECT_GE(hundredths(*time), hundredths(c.time)) << c.date.year;
    EXPECT_LE(hundredths(*time), hundredths(c.time) + 20) << c.date.year;
  }
}

TEST_F(ClockFilePc, SettingTheDosClockStoresItsOffsetFromTheSystemClock) {
  // The setting reads the system clock somewhere between these two readings;
  // on a loaded machine they may be far apart, so the offset is bracketed.
  const int64_t before = system_now_us();
  ASSERT_TRUE(pc_->dos_set_time({12, 0, 0, 0}));
  const int64_t after = system_now_us();
  LocalTime noon = fields_in_zone(before, kZoneS);
  noon.hour = 12;
  noon.minute = noon.second = noon.microsecond = 0;
  const int64_t noon_us = unix_time_in_zone(noon, kZoneS);
  // Positive when noon is still to come: the clock was put ahead.
  const int64_t offset = read_clock_offsets(path_)->dos_us;
  EXPECT_LE(offset, noon_us - before + kMicrosPerMilli);
  EXPECT_GE(offset, noon_us - after - kMicrosPerMilli);
  EXPECT_EQ(read_clock_offsets(path_)->cmos_us, 0);
}

TEST_F(ClockFilePc, RefusedDosValuesLeaveTheClockAlone) {
  const DosTime times[] = {
      {24, 0, 0, 0}, {23, 60, 0, 0}, {23, 59, 60, 0}, {0, 0, 0, 100}, {-1, 0, 0, 0},
  };
  const DosDate dates[] = {
      {1979, 12, 31}, {2100, 1, 1},  {1989, 2, 29}, {2024, 2, 30},
      {2026, 4, 31},  {2026, 13, 1}, {2026, 0, 1},  {2026, 1, 0},
  };
  write_file(path_, "dos 12\ncmos 34\n");
  for (const DosTime& t : times) {
    EXPECT_FALSE(pc_->dos_set_time(t)) << t.hour << ":" << t.minute << ":" << t.second;
  }
  for (const DosDate& d : dates) {
    EXPECT_FALSE(pc_->dos_set_date(d)) << d.year << "-" << d.month << "-" << d.day;
  }
  EXPECT_EQ(read_file(path_), "dos 12\ncmos 34\n");
}

TEST_F(ClockFilePc, CmosClockHoldsWhatItIsGivenInBcd) {
  const struct {
    RtcDate date;
    RtcTime time;
  } cases[] = {
      {{0x19, 0x88, 0x02, 0x29}, {0x22, 0x10, 0x20}},
      {{0x20, 0x26, 0x07, 0x01}, {0x10, 0x00, 0x00}},
      {{0x20, 0x99, 0x12, 0x31}, {0x23, 0x59, 0x58}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(pc_->rtc_set_time(c.time, 1));
    ASSERT_TRUE(pc_->rtc_set_date(c.date));
    const std::optional<RtcTime> time = pc_->rtc_read_time();
    ASSERT_TRUE(time);
    const std::optional<RtcDate> date = pc_->rtc_read_date();
    ASSERT_TRUE(date);
    EXPECT_EQ(date->century, c.date.century);
    EXPECT_EQ(date->year, c.date.year);
    EXPECT_EQ(date->month, c.date.month);
    EXPECT_EQ(date->day, c.date.day);
    EXPECT_EQ(time->hour, c.time.hour);
    EXPECT_EQ(time->minute, c.time.minute);
    // The clock keeps the phase of its seconds, so it may have ticked once
    // between the setting and the reading (none of the cases ends in 9).
    EXPECT_TRUE(time->second == c.time.second || time->second == c.time.second + 1)
        << std::hex << int{time->second};
  }
  // The DOS clock is a clock of its own.
  EXPECT_EQ(read_clock_offsets(path_)->dos_us, 0);
}

TEST_F(ClockFilePc, CmosClockKeepsThePhaseOfItsSecondsWhenSet) {
  write_file(path_, "cmos 41.25\n");
  std::optional<RtcTime> time = pc_->rtc_read_time();
  ASSERT_TRUE(time);
  time->hour = time->hour == 0x23 ? 0x22 : 0x23;
  ASSERT_TRUE(pc_->rtc_set_time(*time, 0));
  const int64_t offset = read_clock_offsets(path_)->cmos_us;
  EXPECT_EQ((offset % kMicrosPerSecond + kMicrosPerSecond) % kMicrosPerSecond, 250000) << offset;
}

// With an adjtime file that says LOCAL, the clock file's CMOS clock keeps
// the system zone's local time as the machine's RTC would: set in the
// client's zone, it holds TZ's fields for that instant, and reads back in
// the client's zone.
TEST(ClockFileLocalRtc, HoldsTheSystemZonesLocalTime) {
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  ScratchFolder folder;
  write_file(folder.file("adjtime"), "0.0 0 0.0\n0\nLOCAL\n");
  LinuxPcSetup setup;
  TestConsole console(folder);
  console.use_in(&setup);
  setup.clock_file = folder.file("clock");
  setup.adjtime = folder.file("adjtime");
  setup.lpt_file = folder.file("lpt");
  LinuxPc pc(setup);
  // The service's summer time, a week before the zone's.
  pc.set_clock_zone(2 * 3600);
  const int64_t before = system_now_us() / kMicrosPerSecond;
  ASSERT_TRUE(pc.rtc_set_time({0x14, 0x00, 0x00}, 1));
  ASSERT_TRUE(pc.rtc_set_date({0x20, 0x27, 0x03, 0x20}));
  const int64_t after = system_now_us() / kMicrosPerSecond;
  // 12:00 UTC, which the zone shows as 13:00 (standard time): those fields,
  // read as UTC, are what the file's offset holds.
  const int64_t fields_as_utc = 1805544000 + 3600;
  const int64_t offset = read_clock_offsets(setup.clock_file.value())->cmos_us / kMicrosPerSecond;
  EXPECT_LE(offset, fields_as_utc - before);
  EXPECT_GE(offset, fields_as_utc - after);
  const std::optional<RtcTime> time = pc.rtc_read_time();
  ASSERT_TRUE(time);
  const std::optional<RtcDate> date = pc.rtc_read_date();
  ASSERT_TRUE(date);
  EXPECT_EQ(time->hour, 0x14);
  EXPECT_EQ(time->minute, 0x00);
  EXPECT_EQ(date->day, 0x20);
  EXPECT_EQ(date->month, 0x03);
  unsetenv("TZ");
  tzset();
}

// An RTC kept right in local time, read while the system clock stands in
// the first or the second pass of the hour the zone repeats when its
// daylight time ends: it is read as the pass the system clock is in, not an
// hour off. The zone is made for the moment the test runs: its standard
// time shows about noon now (so nothing crosses a day), its daylight time
// is an hour ahead and ends at the right moment from now.
TEST(ClockFileLocalRtc, ReadsTheRepeatedHourAtTheSystemClocksPass) {
  for (const bool first_pass : {true, false}) {
    SCOPED_TRACE(first_pass ? "first pass" : "second pass");
    const int64_t now = system_now_us() / kMicrosPerSecond;
    // Standard time ahead of UTC by this, in whole minutes.
    const int64_t standard = ((12 * 3600 - now % 86400 + 86400 + 43200) % 86400 - 43200) / 60 * 60;
    const int64_t local_now = now + standard + (first_pass ? 3600 : 0);
    // Daylight time ends at this local time, half an hour from the local
    // time now: the hour before it is shown twice. Its day of the year
    // counts from 0, leap days included; it starts half a year before.
    const time_t end = local_now + 1800;
    std::tm end_tm{};
    gmtime_r(&end, &end_tm);
    char zone[96];
    std::snprintf(zone, sizeof zone, "XST%c%02d:%02dXDT,%d/0,%d/%02d:%02d:%02d",
                  standard > 0 ? '-' : '+', static_cast<int>(std::llabs(standard) / 3600),
                  static_cast<int>(std::llabs(standard) % 3600 / 60), (end_tm.tm_yday + 183) % 365,
                  end_tm.tm_yday, end_tm.tm_hour, end_tm.tm_min, end_tm.tm_sec);
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    ScratchFolder folder;
    write_file(folder.file("adjtime"), "0.0 0 0.0\n0\nLOCAL\n");
    LinuxPcSetup setup;
    setup.clock_file = folder.file("clock");
    setup.adjtime = folder.file("adjtime");
    setup.lpt_file = folder.file("lpt");
    // The CMOS clock shows the local time now: its fields, read as UTC, lie
    // that far from the system clock.
    write_file(*setup.clock_file, "dos 0\ncmos " + std::to_string(local_now - now) + "\n");
    LinuxPc pc(setup);
    pc.set_clock_zone(0);
    const std::optional<RtcTime> time = pc.rtc_read_time();
    ASSERT_TRUE(time);
    const int64_t read =
        from_bcd(time->hour) * 3600 + from_bcd(time->minute) * 60 + from_bcd(time->second);
    // In UTC, within the second or two the test takes.
    const int64_t off = ((read - now % 86400) % 86400 + 86400 + 43200) % 86400 - 43200;
    EXPECT_GE(off, 0);
    EXPECT_LE(off, 2);
  }
  unsetenv("TZ");
  tzset();
}

TEST_F(ClockFilePc, RefusedCmosValuesLeaveTheClockAlone) {
  const RtcTime times[] = {
      {0x24, 0x00, 0x00}, {0x1A, 0x00, 0x00}, {0x12, 0x60, 0x00}, {0x12, 0x00, 0x5F}};
  const RtcDate dates[] = {{0x19, 0x79, 0x12, 0x31}, {0x21, 0x00, 0x01, 0x01},
                           {0x20, 0x23, 0x02, 0x29}, {0x20, 0x26, 0x13, 0x01},
                           {0x20, 0x26, 0x04, 0x31}, {0x20, 0x26, 0x0A, 0x01}};
  write_file(path_, "dos 12\ncmos 34\n");
  for (const RtcTime& t : times) EXPECT_FALSE(pc_->rtc_set_time(t, 0)) << int{t.hour};
  for (const RtcDate& d : dates) EXPECT_FALSE(pc_->rtc_set_date(d)) << int{d.year};
  EXPECT_EQ(read_file(path_), "dos 12\ncmos 34\n");
}

TEST(ClockFileUnwritable, SettingIsReportedAsRefused) {
  ScratchFolder folder;
  LinuxPcSetup setup;
  TestConsole console(folder);
  console.use_in(&setup);
  setup.clock_file = folder.file("missing/clock");
  setup.lpt_file = folder.file("lpt");
  LinuxPc pc(setup);
  EXPECT_FALSE(pc.dos_set_time({12, 0, 0, 0}));
  EXPECT_FALSE(pc.dos_set_date({2026, 1, 1}));
  EXPECT_FALSE(pc.rtc_set_time({0x12, 0x00, 0x00}, 0));
  EXPECT_FALSE(pc.rtc_set_date({0x20, 0x26, 0x01, 0x01}));
}

}  // namespace
}  // namespace chronex
