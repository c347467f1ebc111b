// Whole calls on the simulated PC, seen from the time code: what the log, the
// clock setting and the comparison of one call do to the clocks, the report
// and chronex.dif, in the order log, set, compare.
//
// In every call the DOS and CMOS clocks start 3 seconds ahead of the
// service's local time (Mountain time, December, so no daylight saving).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "client/chronex.h"
#include "common/time_units.h"
#include "sim/sim_pc.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

constexpr int64_t kMountainTime = -7 * 3600 * kMicrosPerSecond;

class TimeCodeCall : public InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    setup.service_utc_start = {2026, 12, 15, 17, 2, 57};
    setup.dos_start = {2026, 12, 15, 10, 3, 0};
    setup.cmos_start = {2026, 12, 15, 10, 3, 0};
  }

  // Writes chronex.cfg (tone dialing on COM1, Mountain time with daylight
  // saving, a CMOS clock) with `options` as the five option letters of line
  // 2, runs one call and returns its exit status.
  int call(const char* options) {
    write_file("chronex.cfg", std::string("T9,5551234\r\n1") + options + "\r\nm\r\n1\r\n1");
    pc = std::make_unique<sim::SimPc>(setup);
    const char* argv[] = {"chronex", nullptr};
    return run_chronex(*pc, 1, argv);
  }

  static std::string difference_log() { return read_file("chronex.dif"); }

  // What the call did to the clocks, in order: reads and settings.
  std::vector<std::string> clock_events() const {
    std::vector<std::string> events;
    for (const auto& event : pc->events()) {
      if (event.what.rfind("dos ", 0) == 0 || event.what.rfind("cmos ", 0) == 0) {
        events.push_back(event.what);
      }
    }
    return events;
  }

  // How far a clock of the PC is ahead of the service's local time now.
  int64_t ahead_us(const sim::CivilTime& clock) const {
    const int64_t service_local =
        sim::to_micros(setup.service_utc_start) + kMountainTime + pc->now_us();
    return sim::to_micros(clock) - service_local;
  }

  bool printed(const std::string& text) const {
    return pc->console_output().find(text) != std::string::npos;
  }

  sim::SimSetup setup;
  std::unique_ptr<sim::SimPc> pc;

 private:
};

// Through a telephone line of 60 ms each way: a setting line the service
// had measured ("#") is read, and the clock set, on its second; one it had
// not ("*") 60 ms after it, so the clock is late by that; once the service
// shows that it measures, standard error says so.
TEST_F(TimeCodeCall, ASettingFromALineTheServiceHadNotMeasuredIsSaid) {
  const std::string kLate =
      "chronex: the clocks were set from a line the service had not measured (it ended with "
      "\"*\", where the service's measured lines end with \"#\"): they are late by the "
      "telephone line's delay from the service.\n";
  const struct {
    const char* what;
    int round_trips;
    int64_t late_us;
    std::string errors;
  } cases[] = {
      {"measured at once", 1, 0, "chronex: call of 35 s: 15 lines, clocks set, log written\n"},
      // The setting line is the service's 14th time code, the comparison
      // line the first "#".
      {"measured from the comparison line on", 14, 60'000,
       kLate + "chronex: call of 35 s: 15 lines, clocks set, log written\n"},
      // Nothing shows what a line of this service is worth.
      {"never measured", 0, 60'000, "chronex: call of 35 s: 15 lines, clocks set, log written\n"},
  };
  for (const auto& c : cases) {
    setup.line_delay_us = setup.line_delay_back_us = 60'000;
    setup.service_round_trips = c.round_trips;
    EXPECT_EQ(call("ehnsa"), 0) << c.what;
    EXPECT_EQ(pc->console_errors(), c.errors) << c.what;
    // 17:03:22, the setting line's second, is 25 s into the call.
    const auto set =
        std::find_if(pc->events().begin(), pc->events().end(),
                     [](const sim::Event& e) { return e.what.rfind("dos time", 0) == 0; });
    ASSERT_NE(set, pc->events().end()) << c.what;
    EXPECT_EQ(set->what, "dos time 10:03:22.10") << c.what;
    EXPECT_EQ(set->at_us, 25'000'000 + c.late_us) << c.what;
  }
}

TEST_F(TimeCodeCall, LogsThenSetsThenCompares) {
  EXPECT_EQ(call("ehnsa"), 0);
  // The log has the offsets from before the setting: 3 seconds, the DOS
  // clock's in its ticks.
  EXPECT_EQ(difference_log(), "26-12-15 10:03:21     2.95s     3.00s\r\n");
  // The next line, a second later, sets both clocks; the third one finds
  // them right.
  EXPECT_EQ(
      clock_events(),
      (std::vector<std::string>{
          "dos read time 10:03:23.95", "dos read date 2026-12-15", "cmos read time 10 03 24",
          "cmos read date 20 26 12 15", "dos time 10:03:22.10", "dos date 2026-12-15",
          "cmos time 10 03 22 dl 1", "cmos date 20 26 12 15", "dos read time 10:03:23.08",
          "dos read date 2026-12-15", "cmos read time 10 03 23", "cmos read date 20 26 12 15"}));
  EXPECT_TRUE(
      printed("\n Computer clock set.\n CMOS clock set."
              "\n Computer time= 26-12-15 10:03:23.08"
              "\n ZAB time     = 26-12-15 10:03:23.00"
              "\n Computer clock fast by 0.08 seconds."
              "\n Difference is 1 computer clock tick(s)."
              "\n\nCompare time of CMOS (Battery-run) Clock with ZAB.\n"
              "\nCMOS time= 26-12-15 10:03:23\nZAB  time= 26-12-15 10:03:23"
              "\n Time agrees to within 1 second."))
      << pc->console_output();
  // After the call the DOS clock is a tenth of a second ahead, give or take
  // its tick; the CMOS clock is on the second.
  EXPECT_GT(ahead_us(pc->dos_clock()), 35'000);
  EXPECT_LE(ahead_us(pc->dos_clock()), 100'000);
  EXPECT_GT(ahead_us(pc->cmos_clock()), -kMicrosPerSecond);
  EXPECT_LE(ahead_us(pc->cmos_clock()), 0);
}

TEST_F(TimeCodeCall, At300BitsSetsAndLogsNothing) {
  EXPECT_EQ(call("elnsa"), 0);
  EXPECT_EQ(difference_log(), "");
  for (const auto& event : clock_events()) {
    EXPECT_NE(event.find(" read "), std::string::npos) << event;
  }
  EXPECT_TRUE(printed("\n Computer clock will not be set."));
  EXPECT_TRUE(printed("\n No time code in line; clocks not compared."));
  EXPECT_GE(ahead_us(pc->dos_clock()), 2 * kMicrosPerSecond);
}

// A line garbled on the way: neither logged, set nor compared from, and each
// such action says why on standard error. A time code counts only one second
// after a time code in range, so one bad line also spoils the next.
TEST_F(TimeCodeCall, AGarbledTimeCodeIsNeitherLoggedSetNorCompared) {
  const char kNotLogged[] = "";
  const char kLogged[] = "26-12-15 10:03:21     2.95s     3.00s\r\n";
  const char kNotSet[] = "\n No time code in line; clocks not set.";
  const char kNotCompared[] = "\n No time code in line; clocks not compared.";
  const struct {
    const char* name;
    const char* received;  // the service's time code ...
    const char* garbled;   // ... as it arrives
    const char* log;
    std::vector<const char*> printed;
    const char* errors;  // the reasons, and the summary that ends them
  } cases[] = {
      {"a dropped digit in the setting line",
       "26-12-15 17:03:22",
       "26-1-15 17:03:22",
       kLogged,
       {kNotSet, kNotCompared},
       "chronex: clocks not set: time code 26-01-15 17:03:22 does not follow the previous "
       "line's by one second\n"
       "chronex: clocks not compared: time code 26-12-15 17:03:23 does not follow the previous "
       "line's by one second\n"
       "chronex: call of 35 s: 15 lines, clocks not set (no usable time code), log written, "
       "clocks not compared\n"},
      {"a changed digit in the log line",
       "17:03:21",
       "17:03:81",
       kNotLogged,
       {kNotSet, "\n Computer time= "},
       "chronex: nothing written to chronex.dif: time code 26-12-15 17:03:81 is out of range\n"
       "chronex: clocks not set: time code 26-12-15 17:03:22 has no time code in range on the "
       "line before it\n"
       "chronex: call of 35 s: 15 lines, clocks not set (no usable time code), log not written "
       "(no usable time code)\n"},
      {"the log line's time code repeated in the setting line",
       "17:03:22",
       "17:03:21",
       kLogged,
       {kNotSet, kNotCompared},
       "chronex: clocks not set: time code 26-12-15 17:03:21 does not follow the previous "
       "line's by one second\n"
       "chronex: clocks not compared: time code 26-12-15 17:03:23 does not follow the previous "
       "line's by one second\n"
       "chronex: call of 35 s: 15 lines, clocks not set (no usable time code), log written, "
       "clocks not compared\n"},
      {"a skipped second in the comparison line",
       "17:03:23",
       "17:03:24",
       kLogged,
       {"\n Computer clock set.\n CMOS clock set.", kNotCompared},
       "chronex: clocks not compared: time code 26-12-15 17:03:24 does not follow the previous "
       "line's by one second\n"
       "chronex: call of 35 s: 15 lines, clocks set, log written, clocks not compared\n"},
  };
  for (const auto& c : cases) {
    std::remove("chronex.dif");
    setup.rewrite_line = [&c](int, std::string line) {
      const size_t at = line.find(c.received);
      if (at != std::string::npos) line.replace(at, std::string(c.received).size(), c.garbled);
      return line;
    };
    EXPECT_EQ(call("ehnsa"), kExitNoTimeCode) << c.name;
    EXPECT_EQ(difference_log(), c.log) << c.name;
    for (const char* text : c.printed) EXPECT_TRUE(printed(text)) << c.name << ": " << text;
    EXPECT_EQ(pc->console_errors(), c.errors) << c.name;
    if (printed("\n Computer clock set.")) continue;
    for (const auto& event : clock_events()) {
      EXPECT_NE(event.find(" read "), std::string::npos) << c.name << ": " << event;
    }
  }
}

// The program held up (as by SIGSTOP) while the line goes on: a line read
// late names a second long past, and is neither logged, set nor compared
// from. The log line's on-time character comes at 24 s of virtual time, the
// setting line's at 25 s, the comparison line's at 26 s; the setting line
// starts going out at 24.767 s, a byte every 8.3 ms. Whatever the stall
// left, no clock is set wrong.
TEST_F(TimeCodeCall, ALineReadLateIsNeitherLoggedSetNorCompared) {
  const char kLogged[] = "26-12-15 10:03:21     2.95s     3.00s\r\n";
  const char kSet[] = "\n Computer clock set.\n CMOS clock set.";
  const char kNotSet[] = "\n No time code in line; clocks not set.";
  const char kNotCompared[] = "\n No time code in line; clocks not compared.";
  const struct {
    const char* name;
    int64_t stall_at_us;
    int64_t stall_us;
    int status;
    const char* log;  // nullptr: not looked at
    std::vector<const char*> printed;
    const char* errors;  // the reasons, and the summary that ends them
  } cases[] = {
      {"half a second from just before the setting line's on-time character",
       24'995'000,
       505'000,
       kExitNoTimeCode,
       kLogged,
       {kNotSet, kNotCompared},
       "chronex: clocks not set: time code 26-12-15 17:03:22 was not read as it arrived: its "
       "on-time character was read 1.50 s after the previous line's, not one second\n"
       "chronex: clocks not compared: time code 26-12-15 17:03:23 was not read as it arrived: "
       "its on-time character was read 0.50 s after the previous line's, not one second\n"
       "chronex: call of 35 s: 15 lines, clocks not set (no usable time code), log written, "
       "clocks not compared\n"},
      // The holding register keeps the last byte: the 2 of 17:03:32 after
      // the "17:03:2" that the setting line had brought before the stall.
      {"ten seconds that join the setting line to a later one as the next second",
       24'920'000,
       10'010'000,
       kExitNoTimeCode,
       kLogged,
       {kNotSet, kNotCompared},
       "chronex: clocks not set: time code 26-12-15 17:03:22 was not read as it arrived: its "
       "on-time character was read 11.00 s after the previous line's, not one second\n"
       "chronex: clocks not compared: time code 26-12-15 17:03:33 does not follow the previous "
       "line's by one second\n"
       "chronex: call of 45 s: 15 lines, clocks not set (no usable time code), log written, "
       "clocks not compared\n"},
      {"ten seconds while waiting for the setting line, ending in a pause",
       24'500'000,
       10'000'000,
       kExitNoTimeCode,
       kLogged,
       {kNotSet, kNotCompared},
       "chronex: clocks not set: no time code in the line\n"
       "chronex: clocks not compared: time code 26-12-15 17:03:32 has no time code in range on "
       "the line before it\n"
       "chronex: call of 44 s: 15 lines, clocks not set (no usable time code), log written, "
       "clocks not compared\n"},
      {"ten seconds while waiting for the log line",
       23'500'000,
       10'000'000,
       kExitNoTimeCode,
       "",
       {kNotSet, "\n Computer clock fast by 3.0"},
       "chronex: nothing written to chronex.dif: no time code in the line\n"
       "chronex: clocks not set: time code 26-12-15 17:03:31 has no time code in range on the "
       "line before it\n"
       "chronex: call of 44 s: 15 lines, clocks not set (no usable time code), log not written "
       "(no usable time code)\n"},
      {"a stall in the display phase leaves the lines after it whole",
       15'500'000,
       3'000'000,
       0,
       nullptr,
       {kSet},
       "chronex: call of 37 s: 15 lines, clocks set, log written\n"},
  };
  for (const auto& c : cases) {
    std::remove("chronex.dif");
    setup.stall_at_us = c.stall_at_us;
    setup.stall_us = c.stall_us;
    EXPECT_EQ(call("ehnsa"), c.status) << c.name;
    if (c.log != nullptr) {
      EXPECT_EQ(difference_log(), c.log) << c.name;
    }
    for (const char* text : c.printed) {
      EXPECT_TRUE(printed(text)) << c.name << ": " << text << pc->console_output();
    }
    EXPECT_EQ(pc->console_errors(), c.errors) << c.name;
    if (printed(kSet)) {
      EXPECT_GT(ahead_us(pc->dos_clock()), 35'000) << c.name;
      EXPECT_LE(ahead_us(pc->dos_clock()), 100'000) << c.name;
      continue;
    }
    for (const auto& event : clock_events()) {
      EXPECT_NE(event.find(" read "), std::string::npos) << c.name << ": " << event;
    }
  }
}

// A clock that cannot be read is set all the same, but never logged or
// compared as if it had been: the log line goes without it (the CMOS field
// has its own mark for no reading), the report leaves its lines out or says
// so, and the status is that of a clock that failed.
TEST_F(TimeCodeCall, AClockThatCannotBeReadIsNeitherLoggedNorComparedAsRight) {
  const char kDosCompared[] = "\n Computer time= 26-12-15 10:03:23.08";
  const char kCmosCompared[] = "\nCMOS time= 26-12-15 10:03:23";
  const char kCmosUnread[] =
      "\n\nCompare time of CMOS (Battery-run) Clock with ZAB.\n\n CMOS clock could not be read.";
  const char kDosUnread[] =
      "chronex: nothing written to chronex.dif: the computer clock could not be read\n"
      "chronex: computer clock not compared: it could not be read\n"
      "chronex: call of 35 s: 15 lines, clocks set, log not written (clock not read), a clock "
      "could not be read\n";
  const struct {
    const char* name;
    bool dos_readable;
    bool cmos_readable;
    const char* log;
    std::vector<const char*> printed;
    std::vector<const char*> not_printed;
    const char* errors;  // the reasons, and the summary that ends them
  } cases[] = {
      {"the CMOS clock",
       true,
       false,
       "26-12-15 10:03:21     2.95s     0.00\r\n",
       {kDosCompared, kCmosUnread},
       {"Time agrees"},
       "chronex: call of 35 s: 15 lines, clocks set, log written, a clock could not be read\n"},
      {"the computer clock", false, true, "", {kCmosCompared}, {"Computer time="}, kDosUnread},
      {"both", false, false, "", {kCmosUnread}, {"Computer time=", "Time agrees"}, kDosUnread},
  };
  for (const auto& c : cases) {
    std::remove("chronex.dif");
    setup.dos_readable = c.dos_readable;
    setup.cmos_readable = c.cmos_readable;
    EXPECT_EQ(call("ehnsa"), kExitClockNotSet) << c.name;
    EXPECT_EQ(difference_log(), c.log) << c.name;
    EXPECT_TRUE(printed("\n Computer clock set.\n CMOS clock set.")) << c.name;
    for (const char* text : c.printed) {
      EXPECT_TRUE(printed(text)) << c.name << ": " << text << pc->console_output();
    }
    for (const char* text : c.not_printed) {
      EXPECT_FALSE(printed(text)) << c.name << ": " << text << pc->console_output();
    }
    EXPECT_EQ(pc->console_errors(), c.errors) << c.name;
    EXPECT_LE(ahead_us(pc->cmos_clock()), 0) << c.name;
  }
}

TEST_F(TimeCodeCall, ALogLineLostToAFullDiskIsReported) {
  ASSERT_EQ(symlink("/dev/full", "chronex.dif"), 0);
  EXPECT_NE(call("ehnsa"), 0);
  const std::string& console = pc->console_output();
  const std::string message = "\n Cannot write time difference to chronex.dif";
  // At once, before the clocks are set, and only once.
  const size_t reported = console.find(message);
  ASSERT_NE(reported, std::string::npos) << console;
  EXPECT_LT(reported, console.find("\n Computer clock set."));
  EXPECT_EQ(console.find(message, reported + 1), std::string::npos);
}

}  // namespace
}  // namespace chronex
