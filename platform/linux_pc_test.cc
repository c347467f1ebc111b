#include "platform/linux_pc.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "common/time_units.h"
#include "machine/packed_bcd.h"
#include "platform/clock_file.h"
#include "platform/local_time.h"
#include "platform/rtc_device.h"
#include "platform/system_clocks.h"
#include "platform/waiting.h"
#include "testsupport/pty.h"
#include "testsupport/scratch_folder.h"
#include "testsupport/test_console.h"

namespace chronex {
namespace {

// What a step that may fail said: nothing when it did not.
std::string refusal(const Status& status) { return status.ok() ? "" : status.failure().why; }

TEST(LinuxPcSetup, TakenFromTheEnvironment) {
  const struct {
    const char* com1;
    const char* clock;
    const char* lpt;
    std::string expected_com1;
    std::optional<std::string> expected_clock_file;  // none: the machine's own
    std::optional<std::string> expected_lpt_file;
  } cases[] = {
      {nullptr, nullptr, nullptr, "/dev/ttyS0", std::nullopt, std::nullopt},
      {"/dev/pts/7", "system", nullptr, "/dev/pts/7", std::nullopt, std::nullopt},
      {"/tmp/x", "/tmp/clock", "/tmp/lpt", "/tmp/x", "/tmp/clock", "/tmp/lpt"},
      // Set but empty (a script's unset variable) is a path that opens
      // nothing, not the system clock or the kernel's ports.
      {"", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    const auto set = [](const char* name, const char* value) {
      value ? setenv(name, value, 1) : unsetenv(name);
    };
    set("CHRONEX_COM1", c.com1);
    set("CHRONEX_COM2", nullptr);
    set("CHRONEX_CLOCK", c.clock);
    set("CHRONEX_LPT", c.lpt);
    const LinuxPcSetup setup = setup_from_environment();
    EXPECT_EQ(setup.com1, c.expected_com1);
    EXPECT_EQ(setup.com2, "/dev/ttyS1");
    // Messages name a device by the variable that chose it, or would.
    EXPECT_EQ(setup.com1_label, c.com1 != nullptr ? "CHRONEX_COM1=" + c.expected_com1
                                                  : "/dev/ttyS0 (CHRONEX_COM1 unset)");
    EXPECT_EQ(setup.com2_label, "/dev/ttyS1 (CHRONEX_COM2 unset)");
    EXPECT_EQ(setup.clock_file, c.expected_clock_file);
    EXPECT_EQ(setup.lpt_file, c.expected_lpt_file);
  }
  for (const char* name : {"CHRONEX_COM1", "CHRONEX_CLOCK", "CHRONEX_LPT"}) unsetenv(name);
}

TEST(LinuxPcSetup, LockFolderFromTheEnvironment) {
  setenv("CHRONEX_LOCKDIR", "/tmp/locks", 1);
  EXPECT_EQ(setup_from_environment().lock_folder, "/tmp/locks");
  unsetenv("CHRONEX_LOCKDIR");
  const std::string folder = setup_from_environment().lock_folder;
  EXPECT_TRUE(folder == "/run/lock" || folder == "/var/lock") << folder;
}

// A run is kept off a device another holds, by its lock file or by the
// device's own lock, and told who holds it. Every way out releases both.
TEST(LinuxPc, SerialLockKeepsASecondRunOffTheLine) {
  ScratchFolder folder;
  Pty pty;
  LinuxPcSetup setup;
  TestConsole console(folder);
  console.use_in(&setup);
  setup.com1 = pty.slave_path();
  setup.clock_file = folder.file("clock");
  setup.lpt_file = folder.file("lpt");
  setup.lock_folder = folder.file("");
  const std::string lock_file = folder.file("LCK..pts_" + setup.com1.substr(9));
  {
    LinuxPc first(setup);
    LinuxPc second(setup);
    EXPECT_EQ(refusal(first.serial_lock(kCom1)), "");
    EXPECT_EQ(read_file(lock_file), std::string(10 - std::to_string(getpid()).size(), ' ') +
                                        std::to_string(getpid()) + "\n");
    first.serial_release(kCom1);
    EXPECT_FALSE(std::filesystem::exists(lock_file));

    write_file(lock_file, "         1\n");  // init's: alive, not ours
    EXPECT_EQ(refusal(second.serial_lock(kCom1)),
              setup.com1 + " is in use by process 1 (lock file " + lock_file + ")");
    EXPECT_EQ(read_file(lock_file), "         1\n");
    std::filesystem::remove(lock_file);

    // A program that locks the device but writes no lock file.
    EXPECT_EQ(refusal(first.serial_lock(kCom1)), "");
    std::filesystem::remove(lock_file);
    EXPECT_EQ(refusal(second.serial_lock(kCom1)),
              setup.com1 + " is in use by another process (it holds the device's lock)");
    EXPECT_EQ(refusal(first.serial_lock(kCom1)), "");
  }
  EXPECT_FALSE(std::filesystem::exists(lock_file));
}

TEST(LinuxPc, WaitSecondIsEighteenTicks) {
  ScratchFolder folder;
  LinuxPcSetup setup;
  TestConsole console(folder);
  console.use_in(&setup);
  setup.clock_file = folder.file("clock");
  setup.lpt_file = folder.file("lpt");
  LinuxPc pc(setup);
  const int64_t start = monotonic_now_us();
  pc.wait_ticks(18);
  pc.wait_ticks(18);
  // Never shorter than 36 ticks. The upper bound is no measure of speed: it
  // catches a wait counted in another unit or sat out twice (a second more
  // at least), with most of a second for a loaded machine's late wake-up.
  const double waited = micros_as_seconds(monotonic_now_us() - start);
  EXPECT_GE(waited, 2 * 18 / 18.2 - 0.001);
  EXPECT_LT(waited, 2 * 18 / 18.2 + 0.9);
}

// An RTC that is missing or is no RTC at all cannot be read or set, and the
// Linux PC says so as the BIOS does; nothing here reaches the machine's RTC.
TEST(LinuxPc, UnusableRtcIsReportedAsAFailure) {
  ScratchFolder folder;
  write_file(folder.file("not-an-rtc"), "x");
  for (const std::string& rtc : {folder.file("missing"), folder.file("not-an-rtc")}) {
    LinuxPcSetup setup;
    TestConsole console(folder);
    console.use_in(&setup);
    setup.rtc = rtc;
    setup.lpt_file = folder.file("lpt");
    LinuxPc pc(setup);
    EXPECT_FALSE(pc.rtc_read_time()) << rtc;
    EXPECT_FALSE(pc.rtc_read_date()) << rtc;
    EXPECT_FALSE(pc.rtc_set_time({0x12, 0x00, 0x00}, 0)) << rtc;
    EXPECT_FALSE(pc.rtc_set_date({0x20, 0x26, 0x01, 0x01})) << rtc;
  }
  EXPECT_EQ(read_file(folder.file("not-an-rtc")), "x");
  EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
}

// The client reads a clock's time, then its date: both come from one
// reading, so that the two cannot straddle a change of day. The clock file
// moves the clock five days on between the two reads, as midnight would move
// it by one; a date read on its own reads the clock afresh.
TEST(LinuxPc, DateComesFromTheTimesReading) {
  struct Date {
    int year, month, day;
    bool operator==(const Date& o) const {
      return year == o.year && month == o.month && day == o.day;
    }
  };
  struct Clock {
    const char* name;
    bool cmos;  // else the DOS clock
  };
  for (const Clock clock : {Clock{"dos", false}, Clock{"cmos", true}}) {
    ScratchFolder folder;
    LinuxPcSetup setup;
    TestConsole console(folder);
    console.use_in(&setup);
    setup.clock_file = folder.file("clock");
    setup.adjtime = folder.file("adjtime");  // none: the CMOS clock keeps UTC
    setup.lpt_file = folder.file("lpt");
    // The clock at noon UTC today, whenever the test runs.
    const int64_t now_us = system_now_us();
    LocalTime noon = fields_in_zone(now_us, 0);
    noon.hour = 12;
    noon.minute = noon.second = noon.microsecond = 0;
    const int64_t offset_us = unix_time_in_zone(noon, 0) - now_us;
    const int64_t five_days_us = 5 * kMicrosPerDay;
    const LocalTime later = fields_in_zone(unix_time_in_zone(noon, 0) + five_days_us, 0);
    const auto offsets = [&](int64_t us) {
      return clock.cmos ? ClockOffsets{0, us} : ClockOffsets{us, 0};
    };
    LinuxPc pc(setup);
    const auto read_hour = [&] {
      if (clock.cmos) {
        const std::optional<RtcTime> rtc = pc.rtc_read_time();
        return rtc ? from_bcd(rtc->hour) : -1;
      }
      const std::optional<DosTime> dos = pc.dos_get_time();
      return dos ? dos->hour : -1;
    };
    const auto read_date = [&] {
      if (!clock.cmos) {
        const std::optional<DosDate> dos = pc.dos_get_date();
        return dos ? Date{dos->year, dos->month, dos->day} : Date{};
      }
      const std::optional<RtcDate> rtc = pc.rtc_read_date();
      if (!rtc) return Date{};
      return Date{from_bcd(rtc->century) * 100 + from_bcd(rtc->year), from_bcd(rtc->month),
                  from_bcd(rtc->day)};
    };
    ASSERT_TRUE(write_clock_offsets(*setup.clock_file, offsets(offset_us)).ok());
    EXPECT_EQ(read_hour(), 12) << clock.name;
    ASSERT_TRUE(write_clock_offsets(*setup.clock_file, offsets(offset_us + five_days_us)).ok());
    EXPECT_TRUE(read_date() == (Date{noon.year, noon.month, noon.day})) << clock.name;
    EXPECT_TRUE(read_date() == (Date{later.year, later.month, later.day})) << clock.name;
  }
}

// The clock goes in one step to the line's second plus the time since its
// on-time character arrived, also across midnight; the DOS clock keeps the
// microseconds, the CMOS clock of a clock file whole seconds.
TEST(LinuxPc, SettingInOneStepAddsTheTimeSinceTheArrival) {
  ScratchFolder folder;
  LinuxPcSetup setup;
  setup.clock_file = folder.file("clock");
  setup.adjtime = folder.file("adjtime");  // none: the CMOS clock keeps UTC
  setup.lpt_file = folder.file("lpt");
  LinuxPc pc(setup);
  pc.set_clock_zone(-7 * 3600);
  const LocalTime line{2026, 12, 31, 23, 59, 58, 0};
  const int64_t line_us = unix_time_in_zone(line, -7 * 3600);
  const int64_t arrived_ns = monotonic_now_ns() - 2'600'000'000;  // 2.6 s ago
  ASSERT_TRUE(pc.dos_set_clock({2026, 12, 31}, {23, 59, 58, 10}, arrived_ns));
  ASSERT_TRUE(pc.rtc_set_clock({0x20, 0x26, 0x12, 0x31}, {0x23, 0x59, 0x58}, 0, arrived_ns));
  // Where each clock should be now, by the clock that nobody sets.
  const int64_t since_us = (monotonic_now_ns() - arrived_ns) / kNanosPerMicro;
  const Result<ClockOffsets> offsets = read_clock_offsets(*setup.clock_file);
  ASSERT_TRUE(offsets.ok());
  const int64_t system_us = system_now_us();
  const int64_t dos_error_us = system_us + offsets->dos_us - (line_us + since_us);
  const int64_t cmos_error_us = system_us + offsets->cmos_us - (line_us + since_us);
  // The DOS clock: only the microseconds between the two clocks' readings
  // (the bound still catches the hundredths). The CMOS clock: its whole
  // second, and whatever part of one its phase adds.
  EXPECT_LT(std::abs(dos_error_us), 5000) << dos_error_us;
  EXPECT_LT(std::abs(cmos_error_us), 1005000) << cmos_error_us;
  ASSERT_TRUE(pc.dos_get_time());
  const std::optional<DosDate> date = pc.dos_get_date();
  ASSERT_TRUE(date);
  EXPECT_EQ(date->year * 10000 + date->month * 100 + date->day, 20270101);
  EXPECT_FALSE(pc.dos_set_clock({2026, 2, 30}, {12, 0, 0, 0}, arrived_ns));
  EXPECT_FALSE(pc.rtc_set_clock({0x20, 0x26, 0x01, 0x01}, {0x24, 0x00, 0x00}, 0, arrived_ns));
}

// The moment in the second for an RTC's write, by its driver's name.
TEST(RtcDevice, WritePhaseFollowsTheDriver) {
  const struct {
    const char* name;  // nullptr: no name file
    int64_t phase_us;
  } cases[] = {{"rtc_cmos\n", 500000},
               {"rtc_cmos rtc_cmos\n", 500000},
               {"rtc-efi\n", RtcDevice::kAnyMoment},
               {nullptr, RtcDevice::kAnyMoment}};
  for (const auto& c : cases) {
    ScratchFolder folder;
    write_file(folder.file("rtc0"), "");
    std::filesystem::create_symlink(folder.file("rtc0"), folder.file("rtc"));
    std::filesystem::create_directories(folder.file("sys/class/rtc/rtc0"));
    if (c.name != nullptr) write_file(folder.file("sys/class/rtc/rtc0/name"), c.name);
    EXPECT_EQ(rtc_write_phase_us(folder.file("rtc"), folder.file("sys")), c.phase_us)
        << (c.name ? c.name : "none");
    EXPECT_EQ(rtc_write_phase_us(folder.file("missing"), folder.file("sys")),
              RtcDevice::kAnyMoment);
  }
}

// Reads the machine's RTC, never sets it.
TEST(SystemClocks, RtcReadsAsCivilTime) {
  SystemClocks clocks(std::make_unique<LinuxRtc>("/dev/rtc0"));
  const std::optional<LocalTime> time = clocks.cmos_read();
  if (!time) GTEST_SKIP() << "no readable /dev/rtc0 on this machine";
  EXPECT_GE(time->month, 1);
  EXPECT_LE(time->month, 12);
  EXPECT_LE(time->hour, 23);
}

}  // namespace
}  // namespace chronex
