// Whole calls of the real chronex over a pseudo-terminal, against zabsim in
// real time. Each takes real seconds (a call lasts about half a minute), so
// they are few: each shows what a call on the simulated PC cannot, that the
// Linux PC keeps the line's timing and its clocks to the millisecond.
//
// Safety: chronex always gets its own pseudo-terminal or a missing path for
// both ports, a clock file and a printer-port file, never a default device.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/clock_file.h"
#include "platform/test_files.h"
#include "tests/processes.h"

namespace chronex {
namespace {

// The client's built-in settings are for US Mountain time.
constexpr char kZone[] = "TZ=MST7MDT,M3.2.0,M11.1.0";

// How late after an on-time character the clocks may be set and the port
// pulsed. It takes 3 to 7 ms on a quiet machine (the pulse, the returned
// character, the clock file's rewrites); a machine loaded many times over,
// and the sanitizers, have been seen to take 125 ms. Still far closer than
// any fault of a whole second, of the hundredths or of the zone.
constexpr int64_t kLateUs = 200000;

class Call : public testing::Test {
 protected:
  std::vector<std::string> environment(const std::string& com1) const {
    return {"CHRONEX_COM1=" + com1,
            "CHRONEX_COM2=" + folder_.file("no-com2"),
            "CHRONEX_CLOCK=" + clock_,
            "CHRONEX_LPT=" + lpt_,
            "CHRONEX_LOCKDIR=" + folder_.file(""),
            kZone};
  }
  Finished call(const std::string& com1, const std::string& input = "") {
    write_file(folder_.file("input"), input);
    return run_chronex(folder_.file(""), environment(com1), folder_.file("input"));
  }

  ScratchFolder folder_;
  std::string clock_ = folder_.file("clock");
  std::string lpt_ = folder_.file("lpt");
};

// The printer-port file's writes: (seconds, value) per line.
std::vector<std::pair<double, int>> port_writes(const std::string& text) {
  std::vector<std::pair<double, int>> writes;
  std::istringstream lines(text);
  double at = 0;
  std::string value;
  while (lines >> at >> value) writes.emplace_back(at, std::stoi(value, nullptr, 16));
  return writes;
}

TEST_F(Call, SetsTheClocksToTheMillisecondLogsAndPulsesOnTheSecond) {
  write_file(folder_.file("chronex.cfg"), "T9,5550142\r\n1ehysa\r\nm\r\n1\r\n1");
  write_file(clock_, "dos -267.3\r\ncmos 41\r\n");
  Zabsim zabsim({"--stops", "20"});

  const Finished run = call(zabsim.slave_path());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("\n Computer clock set."), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\n CMOS clock set."), std::string::npos);

  // Set on the setting line's on-time character: the DOS clock to the second
  // plus 0.10 s, a few ms late; the CMOS clock to the second.
  const ClockOffsets offsets = read_clock_offsets(clock_);
  EXPECT_LE(offsets.dos_us, 100000);
  EXPECT_GE(offsets.dos_us, 100000 - kLateUs);
  // The CMOS clock keeps the phase of its seconds: it started on the
  // system clock's seconds and goes on so.
  EXPECT_EQ(offsets.cmos_us, 0);

  // Logged one line earlier, before the setting: the offsets the file held.
  const std::string log = read_file(folder_.file("chronex.dif"));
  double dos = 0, cmos = 0;
  char dos_unit = 0, cmos_unit = 0;
  ASSERT_EQ(std::sscanf(log.c_str(), "%*2d-%*2d-%*2d %*2d:%*2d:%*2d %lf%c %lf%c", &dos, &dos_unit,
                        &cmos, &cmos_unit),
            4)
      << log;
  EXPECT_EQ(log.size(), 17u + 10 + 10 + 2) << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_EQ(dos_unit, 's');
  EXPECT_EQ(cmos_unit, 's');
  EXPECT_NEAR(dos, -267.3, 0.01 + kLateUs / 1e6);
  EXPECT_NEAR(cmos, 41.0, 0.01);

  // The probe (01 then 00), then one pulse at each of the 17 good lines:
  // the service's 20 lines less the three lines of text that the first read
  // takes in with the first time code. Each pulse comes within a few ms of
  // the second its on-time character marks.
  const auto writes = port_writes(read_file(lpt_));
  ASSERT_EQ(writes.size(), 2u * 18) << read_file(lpt_);
  for (size_t i = 0; i < writes.size(); ++i) {
    EXPECT_EQ(writes[i].second, i % 2 == 0 ? 0x01 : 0x00) << i;
    if (i >= 2 && i % 2 == 0) {
      EXPECT_LT(writes[i].first - static_cast<int64_t>(writes[i].first), kLateUs / 1e6) << i;
    }
  }
}

TEST_F(Call, ManualDialingTakesTheAnswerFromStandardInput) {
  write_file(folder_.file("chronex.cfg"), "Manual Dialing\r\n1ehnsn\r\nm\r\n1\r\n0");
  Zabsim zabsim({"--manual"});

  const Finished run = call(zabsim.slave_path(), "y\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("\n Ready for manual dialing. Please dial now. \n enter"
                            " y <return> if connected, n <return> otherwise\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("modem answer"), std::string::npos);
  EXPECT_NE(run.output.find("\n Computer clock set."), std::string::npos) << run.output;
  EXPECT_LE(read_clock_offsets(clock_).dos_us, 100000);
  EXPECT_GE(read_clock_offsets(clock_).dos_us, 100000 - kLateUs);
  // atflag 0: the CMOS clock is neither set nor compared.
  EXPECT_EQ(read_clock_offsets(clock_).cmos_us, 0);
}

TEST_F(Call, HungUpLineEndsTheCallWithoutSettingOrSpinning) {
  write_file(clock_, "dos -267.3\r\ncmos 41\r\n");
  Zabsim zabsim({"--carrier-lost", "5"});

  const Finished run = call(zabsim.slave_path());
  EXPECT_EQ(run.status, 4);  // no time code came
  EXPECT_NE(run.output.find("CONNECT"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("clock set"), std::string::npos) << run.output;
  EXPECT_EQ(read_file(clock_), "dos -267.3\r\ncmos 41\r\n");
  EXPECT_TRUE(zabsim.has_exited());
  // Some forty seconds of waiting on a dead line cost next to nothing.
  EXPECT_LT(run.cpu_seconds, 0.5);
}

TEST_F(Call, NoDeviceIsRefusedForWantOfCts) {
  const Finished run = call(folder_.file("no-such-tty"));
  EXPECT_EQ(run.status, 1);
  const std::string message = "\nCannot dial because modem does not show clear to send (CTS).";
  ASSERT_GE(run.output.size(), message.size());
  EXPECT_EQ(run.output.substr(run.output.size() - message.size()), message);
  EXPECT_EQ(run.errors, "chronex: cannot open the serial device " + folder_.file("no-such-tty") +
                            ": No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists(clock_));
}

// The machine's zone is UTC, chronex.cfg's Mountain time: with the system
// clock this would have moved the machine's clock by seven hours.
TEST_F(Call, AMachineInAnotherZoneHasItsClocksLeftAlone) {
  write_file(folder_.file("chronex.cfg"), "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  write_file(clock_, "dos -267.3\r\ncmos 41\r\n");
  Zabsim zabsim({"--stops", "20"});

  std::vector<std::string> env = environment(zabsim.slave_path());
  env.back() = "TZ=UTC0";
  write_file(folder_.file("input"), "");
  const Finished run = run_chronex(folder_.file(""), env, folder_.file("input"));
  EXPECT_EQ(run.status, 5) << run.output;
  EXPECT_NE(run.output.find("\n Computer clock could not be set.\n CMOS clock could not be set."),
            std::string::npos)
      << run.output;
  EXPECT_EQ(read_file(clock_), "dos -267.3\r\ncmos 41\r\n");
  EXPECT_NE(run.errors.find("gives UTC-07:00 at "), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find(" UTC, the system's zone UTC+00:00; set TZ to the zone of chronex.cfg,"
                            " or line 3 of chronex.cfg to the system's zone\n"),
            std::string::npos)
      << run.errors;
  // The comparison shows the hours: the DOS clock, 4.5 minutes slow, reads
  // seven hours ahead in the zone it is shown in (six when those minutes
  // cross an hour, as the report counts whole hours only).
  const bool hours_shown =
      run.output.find("\n Computer clock fast by 7.00 hours.") != std::string::npos ||
      run.output.find("\n Computer clock fast by 6.00 hours.") != std::string::npos;
  EXPECT_TRUE(hours_shown) << run.output;
}

}  // namespace
}  // namespace chronex
