#include "client/difference_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/time_units.h"
#include "sim/sim_pc.h"
#include "testsupport/checked_lines.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

// The service's time in these tests: 88-02-26 14:05:07, sent with no zone and
// no daylight saving so that it is also the local time.
constexpr const char* kLine = "\r\n88-02-26 14:05:07 00*";

sim::CivilTime at(int year, int month, int day, int hour, int minute, int second,
                  int hundredths = 0) {
  return {
      year, month, day, hour, minute, second, static_cast<int>(hundredths * kMicrosPerHundredth)};
}

// Each test runs in a fresh directory of its own, with chronex.dif opened for
// appending there as the call opens it, on a simulated PC
// whose clocks read what the test sets.
class LogDifference : public InScratchFolder {
 protected:
  LogDifference() {
    config.utcdif = 0;
    config.dsflag = 0;
    config.atflag = 0;
    config.wrtfile = 1;
    setup.dos_start = at(1988, 2, 26, 14, 5, 7);
    setup.cmos_start = at(1988, 2, 26, 14, 5, 7);
  }

  // Logs one line and returns the whole file; keeps the PC calls.
  std::string log(const char* line) { return log(verdict_in_steady_run(line)); }
  std::string log(const TimeCodeVerdict& verdict) {
    sim::SimPc pc(setup);
    Client client(pc, config);
    open_difference_log(client.machine.console, client.difference_log, client.run, client.outcome);
    if (client.difference_log == nullptr) return "(cannot open chronex.dif)";
    log_difference({client.machine.console, config, client.clocks(), client.outcome},
                   client.difference_log.get(), timed_line(verdict, config.zone()));
    close_difference_log(client.machine.console, client.difference_log, client.outcome);
    calls.clear();
    for (const auto& event : pc.events()) calls.push_back(event.what);
    console = pc.console_output();
    errors = pc.console_errors();
    failed = client.outcome.log_failed;
    return read_file("chronex.dif");
  }

  sim::SimSetup setup;
  Configuration config;
  std::vector<std::string> calls;
  std::string console;
  std::string errors;
  bool failed = false;
};

TEST_F(LogDifference, WritesTheTimeStampAndBothOffsetsInFixedColumns) {
  const struct {
    int atflag;
    sim::CivilTime dos;
    sim::CivilTime cmos;
    const char* file;
  } cases[] = {
      {0, at(1988, 2, 26, 14, 5, 9, 37), {}, "88-02-26 14:05:07     2.37s     0.00\r\n"},
      {0, at(1988, 2, 27, 14, 5, 7), {}, "88-02-26 14:05:07    24.00h     0.00\r\n"},
      {1, at(1988, 2, 26, 14, 5, 6, 63), at(1988, 2, 26, 13, 50, 7),
       "88-02-26 14:05:07    -0.37s   -15.00m\r\n"},
      {1, at(1988, 2, 29, 14, 5, 7), at(1988, 2, 26, 19, 5, 7),
       "88-02-26 14:05:07     3.00d     5.00h\r\n"},
      {1, at(1988, 2, 26, 14, 5, 7), at(1988, 2, 26, 14, 5, 7),
       "88-02-26 14:05:07     0.00s     0.00s\r\n"},
      // A DOS clock decades slow widens its field.
      {1, at(1950, 2, 26, 14, 5, 7), at(2026, 12, 15, 10, 3, 0),
       "88-02-26 14:05:07 -13879.00d 14172.00d\r\n"},
  };
  for (const auto& c : cases) {
    std::remove("chronex.dif");
    config.atflag = static_cast<int16_t>(c.atflag);
    setup.dos_start = c.dos;
    setup.cmos_start = c.cmos;
    EXPECT_EQ(log(kLine), c.file);
  }
}

TEST_F(LogDifference, ReadsTheClocksInOrderAndNotTheCmosClockWithoutOne) {
  config.atflag = 1;
  log(kLine);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"dos read time 14:05:07.00", "dos read date 1988-02-26",
                                      "cmos read time 14 05 07", "cmos read date 19 88 02 26"}));
  config.atflag = 0;
  log(kLine);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"dos read time 14:05:07.00", "dos read date 1988-02-26"}));
}

TEST_F(LogDifference, AnUnreadableCmosClockLogsLikeNone) {
  config.atflag = 1;
  setup.cmos_readable = false;
  EXPECT_EQ(log(kLine), "88-02-26 14:05:07     0.00s     0.00\r\n");
}

// An offset made up for a computer clock that was not read would be a lie
// in the file.
TEST_F(LogDifference, AnUnreadableComputerClockWritesNothing) {
  config.atflag = 1;
  setup.dos_readable = false;
  EXPECT_EQ(log(kLine), "");
}

TEST_F(LogDifference, StampsTheServicesLocalTimeWithATwoDigitYear) {
  config.utcdif = -7;
  config.dsflag = 1;
  setup.dos_start = at(2026, 7, 5, 6, 0, 0);
  // 12:00 UTC is 05:00 standard time, 06:00 with the daylight-saving hour.
  EXPECT_EQ(log("\r\n26-07-05 12:00:00 20*"), "26-07-05 06:00:00     0.00s     0.00\r\n");
}

TEST_F(LogDifference, AppendsToTheLinesThatAreThere) {
  {
    std::ofstream earlier("chronex.dif", std::ios::binary);
    earlier << "88-02-25 14:05:07     1.00s     0.00\r\n";
  }
  EXPECT_EQ(log(kLine),
            "88-02-25 14:05:07     1.00s     0.00\r\n"
            "88-02-26 14:05:07     0.00s     0.00\r\n");
}

TEST_F(LogDifference, AShortWriteLeavesNoPartOfTheLine) {
  const std::string earlier = "88-02-25 14:05:07     1.00s     0.00\r\n";
  write_file("chronex.dif", earlier);
  // A file size limit 10 bytes above the file's length: the line's write
  // stops after 10 bytes, as on a disk that fills up halfway through it.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old;
  limit.rlim_cur = earlier.size() + 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string file = log(kLine);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(file, earlier);
  EXPECT_EQ(console, "\n Cannot write time difference to chronex.dif");
  EXPECT_EQ(errors, "chronex: cannot write to chronex.dif: File too large\n");
  EXPECT_TRUE(failed);
}

TEST_F(LogDifference, WritesNothingForALineWithoutATimeCode) {
  EXPECT_EQ(log("\r\n 14:05:07 UTC*"), "");
  EXPECT_EQ(console, "");
}

// Whatever the check refused the line for, standard error says why in the
// check's own words; that is no failure to write the file.
TEST_F(LogDifference, WritesNothingForALineTheCheckRefuses) {
  config.atflag = 1;
  for (const RefusedLine& refused : refused_lines()) {
    ASSERT_FALSE(refused.verdict.usable()) << refused.what;
    EXPECT_EQ(log(refused.verdict), "") << refused.what;
    EXPECT_EQ(console, "") << refused.what;
    EXPECT_EQ(errors, "chronex: nothing written to chronex.dif: " + refused.verdict.reason + "\n")
        << refused.what;
    EXPECT_FALSE(failed) << refused.what;
  }
}

// The line went to the file when it was made; a close that fails may still
// have lost it, and is said once: not again after a write that failed.
using CloseDifferenceLog = InScratchFolder;

TEST_F(CloseDifferenceLog, AFailedCloseIsReportedUnlessTheLogFailedBefore) {
  const struct {
    bool failed_before;
    const char* console;
    const char* errors;
  } cases[] = {
      {false, "\n Cannot write time difference to chronex.dif",
       "chronex: cannot close chronex.dif: Bad file descriptor\n"},
      {true, "", ""},
  };
  for (const auto& c : cases) {
    sim::SimPc pc{sim::SimSetup{}};
    Configuration config;
    Client client(pc, config);
    client.outcome.log_failed = c.failed_before;
    open_difference_log(client.machine.console, client.difference_log, client.run, client.outcome);
    ASSERT_NE(client.difference_log, nullptr);
    // The stream's descriptor gone underneath it: its close fails.
    close(fileno(client.difference_log.get()));
    close_difference_log(client.machine.console, client.difference_log, client.outcome);
    EXPECT_EQ(client.difference_log, nullptr);
    EXPECT_EQ(pc.console_output(), c.console);
    EXPECT_EQ(pc.console_errors(), c.errors);
    EXPECT_TRUE(client.outcome.log_failed);
  }
}

}  // namespace
}  // namespace chronex
