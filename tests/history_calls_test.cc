// chronex-history on what real calls wrote: whole calls of the real chronex
// against zabsim, one after another in one folder, on a clock file that is
// moved between them as a clock that gains 0.35 s a day would have moved,
// and the report read back. zabsim's lead puts each call half a day after
// the one before, in the service's time, which is the time chronex logs.
//
// Odd calls among them, as sites have them: the first finds the computer
// clock days off and is logged before chronex.state existed (it is removed
// after that call, as on a site whose chronex kept none); one is made
// without a CMOS clock, so its line has no CMOS field. chronex.state is
// chronex's own.
//
// Safety: chronex gets its own pseudo-terminal, a clock file and a
// printer-port file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "common/time_units.h"
#include "platform/clock_file.h"
#include "testsupport/processes.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

constexpr int64_t kHalfDay = 43200;
// The clocks' drift, and where a setting leaves the computer clock.
constexpr double kGainSecondsADay = 0.35;
constexpr double kCmosGainSecondsADay = -2;
constexpr double kSetAhead = 0;
// How far a call's rate may be from the clock's over half a day: the log's
// hundredths and how late the logged line's character was read, which on a
// quiet machine is milliseconds (30 ms would still pass), against faults of
// sign, of a setting's 0.10 s (0.2 s a day) or of the interval.
constexpr double kRateTolerance = 0.06;

// Universal time without daylight saving, the CMOS clock or not; no pulses,
// set the clocks, log the differences.
std::string config(bool cmos) {
  return std::string("T9,5550142\r\n1ehnsa\r\nz\r\n0\r\n") + (cmos ? "1" : "0");
}

struct Made {
  std::string line;  // of chronex.dif
  bool set_computer = false;
  bool set_cmos = false;
};

class History : public testing::Test {
 protected:
  // One call with the service `lead` seconds ahead of the system clock; its
  // chronex.dif line and what it set.
  Made call(int64_t lead, bool cmos) {
    write_file(folder_.file("chronex.cfg"), config(cmos));
    Zabsim zabsim({"--lead", std::to_string(lead), "--stops", "18"});
    write_file(folder_.file("input"), "");
    const std::string before = read_file(folder_.file("chronex.dif"));
    const Finished run = run_chronex(
        folder_.file(""), chronex_environment(folder_, zabsim.slave_path()), folder_.file("input"));
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    Made made;
    const std::string after = read_file(folder_.file("chronex.dif"));
    EXPECT_EQ(after.substr(0, before.size()), before);
    made.line = after.substr(before.size());
    made.set_computer = run.output.find("\n Computer clock set.") != std::string::npos;
    made.set_cmos = run.output.find("\n CMOS clock set.") != std::string::npos;
    return made;
  }

  // The clock file as a call that set the clocks at `lead` should leave it,
  // moved on by `seconds` of drift and to the next call's lead.
  void drift(int64_t lead, int64_t next_lead, double seconds) {
    const ClockOffsets now = read_clock_offsets(folder_.file("clock")).value();
    ClockOffsets moved;
    // From where the setting should leave it: its own lateness of a few
    // milliseconds is no drift.
    moved.dos_us = std::llround(
        (next_lead + kSetAhead + seconds * kGainSecondsADay / kSecondsPerDay) * kMicrosPerSecond);
    // The CMOS clock keeps the phase of its seconds.
    moved.cmos_us =
        now.cmos_us + (next_lead - lead) * kMicrosPerSecond +
        std::llround(seconds * kCmosGainSecondsADay / kSecondsPerDay) * kMicrosPerSecond;
    ASSERT_TRUE(write_clock_offsets(folder_.file("clock"), moved).ok());
  }

  Outcome history(const std::vector<std::string>& args = {}) {
    RunOptions options;
    options.argv = {built("history/chronex-history")};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.folder = folder_.file("");
    return run_bounded(options);
  }

  ScratchFolder folder_;
};

// The UTC of a line of chronex.dif in UTC.
int64_t utc_seconds(const std::string& line) {
  std::tm fields{};
  EXPECT_EQ(std::sscanf(line.c_str(), "%2d-%2d-%2d %2d:%2d:%2d", &fields.tm_year, &fields.tm_mon,
                        &fields.tm_mday, &fields.tm_hour, &fields.tm_min, &fields.tm_sec),
            6);
  fields.tm_year += 100;
  fields.tm_mon -= 1;
  return timegm(&fields);
}

// The report's row for a call, by its fixed columns after the time: the
// two offsets, the time since the setting, the computer clock's rate in ppm
// and in seconds a day, the CMOS clock's, and the marks.
std::vector<std::string> row(const std::string& report, const std::string& utc) {
  const size_t at = report.find("\n" + utc + " ");
  if (at == std::string::npos) return {};
  const std::string line = report.substr(at + 1, report.find('\n', at + 1) - at - 1) + " ";
  std::vector<std::string> columns;
  for (const auto& [from, to] : std::vector<std::pair<size_t, size_t>>{
           {20, 32}, {33, 43}, {44, 55}, {57, 66}, {67, 77}, {78, 87}, {88, 98}, {98, 200}}) {
    std::istringstream field(line.size() > from ? line.substr(from, to - from) : "");
    std::string word, words;
    while (field >> word) words += (words.empty() ? "" : " ") + word;
    columns.push_back(words);
  }
  return columns;
}

TEST_F(History, RatesFromRealCallsOnADriftingClock) {
  // The first call: the computer clock three days slow, the CMOS clock 41 s
  // fast.
  const int64_t leads[] = {-2 * kHalfDay, -2 * kHalfDay + 600, -kHalfDay, 0,
                           kHalfDay,      2 * kHalfDay};
  write_file(folder_.file("clock"), "dos " + std::to_string(leads[0] - 3 * kSecondsPerDay - 5) +
                                        "\ncmos " + std::to_string(leads[0] + 41) + "\n");
  std::vector<Made> made;
  for (size_t i = 0; i < std::size(leads); ++i) {
    if (i > 0) drift(leads[i - 1], leads[i], static_cast<double>(leads[i] - leads[i - 1]));
    // The fifth call without a CMOS clock.
    made.push_back(call(leads[i], i != 4));
    // The first call as on a site whose chronex kept no chronex.state yet.
    if (i == 0) {
      ASSERT_TRUE(std::filesystem::remove(folder_.file("chronex.state")));
    }
  }
  ASSERT_EQ(made[0].line.substr(17, 10), "    -3.00d") << made[0].line;
  ASSERT_EQ(made[4].line.substr(27), "     0.00\r\n") << made[4].line;
  ASSERT_TRUE(made[4].set_computer);
  ASSERT_FALSE(made[4].set_cmos);

  const Outcome run = history({"--plot", "drift.svg"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string& report = run.out;
  EXPECT_EQ(report.rfind("chronex.dif: 6 calls, 5 known to chronex.state; zone UTC, no daylight "
                         "saving\n",
                         0),
            0u)
      << report;

  auto utc_of = [&](size_t i) {
    return "20" + made[i].line.substr(0, 2) + made[i].line.substr(2, 15);
  };
  // Days off, before chronex.state: no rate, marked.
  const std::vector<std::string> first = row(report, utc_of(0));
  ASSERT_EQ(first.size(), 8u) << report;
  EXPECT_EQ(first[0], "-3.00d") << report;
  EXPECT_EQ(first[1], "+41 s") << report;
  EXPECT_EQ(first[4], "-");
  EXPECT_EQ(first[7], "a");
  // Known, after a call that is not: still no rate.
  const std::vector<std::string> second = row(report, utc_of(1));
  ASSERT_EQ(second.size(), 8u) << report;
  EXPECT_EQ(second[2], "-") << report;
  EXPECT_EQ(second[4], "-") << report;
  EXPECT_EQ(second[7], "");
  for (size_t i = 2; i < made.size(); ++i) {
    const std::vector<std::string> columns = row(report, utc_of(i));
    ASSERT_EQ(columns.size(), 8u) << report;
    // Half a day and the length of a call; from the setting, a second less.
    int hours = 0, minutes = 0;
    ASSERT_EQ(std::sscanf(columns[2].c_str(), "%d h %d min", &hours, &minutes), 2) << report;
    const int64_t since = std::llabs(utc_seconds(made[i].line) - utc_seconds(made[i - 1].line) - 1 -
                                     (hours * kSecondsPerHour + minutes * kSecondsPerMinute));
    EXPECT_LE(since, 30) << report;
    EXPECT_NEAR(std::atof(columns[4].c_str()), kGainSecondsADay, kRateTolerance) << report;
    if (i == 4) {
      EXPECT_EQ(columns[1], "-") << report;
      EXPECT_EQ(columns[6], "-") << report;
    } else if (i == 5) {
      // After a call that neither read nor set the CMOS clock.
      EXPECT_EQ(columns[6], "-") << report;
    } else {
      // Whole seconds over half a day: two seconds a day either way.
      EXPECT_NEAR(std::atof(columns[6].c_str()), kCmosGainSecondsADay, 2.01) << report;
    }
  }
  double rate = 0;
  ASSERT_EQ(std::sscanf(report.c_str() + report.find("computer clock: gains "),
                        "computer clock: gains %lf s a day", &rate),
            1)
      << report;
  EXPECT_NEAR(rate, kGainSecondsADay, kRateTolerance);
  EXPECT_NE(report.find("over 4 intervals of 2 d 00 h in all"), std::string::npos) << report;
  EXPECT_NE(report.find("not changing beyond its scatter"), std::string::npos) << report;
  const std::string svg = read_file(folder_.file("drift.svg"));
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("1 beyond 600 s not drawn"), std::string::npos);
}

}  // namespace
}  // namespace chronex
