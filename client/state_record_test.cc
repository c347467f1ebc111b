// What whole calls on the simulated PC leave in chronex.state, and how the
// summary says why a call's lines stopped: silence, the carrier, or the
// call's time (CHRONEX_CALL_SECONDS).
#include "client/state_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/chronex.h"
#include "client/exit_status.h"
#include "common/site_state.h"
#include "common/time_units.h"
#include "sim/sim_pc.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

constexpr int64_t kSecond = kMicrosPerSecond;
// The simulated service's UTC at virtual time 0, 2026-12-15T17:02:57Z.
constexpr int64_t kServiceStart = 1797354177;

struct Ran {
  int status;
  std::string errors;   // all of standard error
  std::string summary;  // its last line
  int64_t end_us;
  size_t samples;
};

Ran run(const sim::SimSetup& setup, const CallExtras& extras = {}) {
  sim::SimPc pc(setup);
  const char* args[] = {"chronex"};
  const int status = run_chronex(pc, 1, args, extras);
  const std::string errors = pc.console_errors();
  const size_t last = errors.rfind('\n', errors.size() - 2);
  return {status, errors, errors.substr(last == std::string::npos ? 0 : last + 1), pc.now_us(),
          pc.samples().size()};
}

// The state's "last-call" line for a call that ended at `end_us`.
std::string last_call(const Ran& ran) {
  const int64_t end_s = kServiceStart + ran.end_us / kSecond;
  return "last-call " + utc_text(kServiceStart) + " " + utc_text(end_s) + " " +
         std::to_string(ran.status) + "\n";
}

std::string summary_of(const Ran& ran) {
  return "last-summary " + ran.summary.substr(std::string("chronex: ").size());
}

using StateOfTheSite = InScratchFolder;

// The offsets are those chronex.dif has, to the hundredth the clocks are
// read to: here the DOS clock 2.95 s fast, the CMOS clock 3 s fast, both set.
TEST_F(StateOfTheSite, ACallLeavesItsTimesItsSummaryAndItsOffsets) {
  write_file("chronex.cfg", "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  const Ran first = run(sim::SimSetup{});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(read_file("chronex.dif"), "26-12-15 10:03:21     2.95s     3.00s\r\n");
  const std::string logged = "logged 2026-12-15T17:03:21Z +2.950000 +3 computer+cmos\n";
  EXPECT_EQ(read_file("chronex.state"),
            "chronex-state 1\n" + last_call(first) + summary_of(first) + logged);
  // A new site's first call has nothing to say of it.
  EXPECT_EQ(first.errors, first.summary);

  // The next call keeps the history; without the log it adds nothing to it.
  write_file("chronex.cfg", "T9,5550142\r\n1ehnsn\r\nm\r\n1\r\n1");
  const Ran second = run(sim::SimSetup{});
  EXPECT_EQ(second.errors, second.summary);
  EXPECT_EQ(read_file("chronex.state"),
            "chronex-state 1\n" + last_call(second) + summary_of(second) + logged);

  // A log older than the state: the state is started, and says from when.
  std::filesystem::remove("chronex.state");
  const Ran third = run(sim::SimSetup{});
  EXPECT_EQ(third.errors.substr(0, third.errors.size() - third.summary.size()),
            "chronex: no chronex.state here yet: it is started, without the calls chronex.dif "
            "holds from before\n");
  EXPECT_EQ(read_file("chronex.state"), "chronex-state 1\n" + last_call(third) + summary_of(third));
}

// As done, not as asked: a clock that refused its setting is not named, a
// CMOS clock that was not read has no offset.
TEST_F(StateOfTheSite, WhatWasSetAndWhatWasRead) {
  struct Case {
    const char* name;
    const char* options;
    void (*make)(sim::SimSetup&);
    const char* logged;
  };
  const Case cases[] = {
      {"compare only", "ehnda", [](sim::SimSetup&) {}, "+2.950000 +3 none"},
      {"the computer clock refuses", "ehnsa", [](sim::SimSetup& s) { s.dos_refuses_set = true; },
       "+2.950000 +3 cmos"},
      {"no CMOS clock", "ehnsa", [](sim::SimSetup& s) { s.has_cmos = false; },
       "+2.950000 - computer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("chronex.state");
    write_file("chronex.cfg", std::string("T9,5550142\r\n1") + c.options + "\r\nm\r\n1\r\n1");
    sim::SimSetup setup;
    c.make(setup);
    (void)run(setup);
    const std::string state = read_file("chronex.state");
    EXPECT_NE(state.find(std::string("\nlogged 2026-12-15T17:03:21Z ") + c.logged + "\n"),
              std::string::npos)
        << state;
  }
}

// A call that read its settings is recorded whatever became of it; a run
// that stopped before, on the environment or chronex.cfg, leaves nothing.
TEST_F(StateOfTheSite, RunsThatStopEarly) {
  sim::SimSetup no_cts;
  no_cts.cts = false;
  const Ran refused = run(no_cts);
  EXPECT_EQ(refused.status, kExitNoModemSignals);
  EXPECT_EQ(read_file("chronex.state"),
            "chronex-state 1\n" + last_call(refused) + summary_of(refused));

  std::filesystem::remove("chronex.state");
  sim::SimSetup fault;
  fault.environment_fault = "CHRONEX_REFCLOCK=x names no feed";
  EXPECT_EQ(run(fault).status, kExitBadEnvironment);
  write_file("chronex.cfg", "T9,5550142\r\n3ehnsa\r\nm\r\n1\r\n1");
  EXPECT_EQ(run(sim::SimSetup{}).status, kExitFatal);
  EXPECT_FALSE(std::filesystem::exists("chronex.state"));
}

TEST_F(StateOfTheSite, AFileThatCannotBeReadIsStartedAfreshAndOneThatCannotBeWrittenIsSaid) {
  write_file("chronex.state", "26-12-15 10:03:21     2.95s     3.00s\r\n");
  write_file("chronex.cfg", "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  const Ran fresh = run(sim::SimSetup{});
  EXPECT_EQ(fresh.status, 0);
  EXPECT_EQ(fresh.errors.substr(0, fresh.errors.size() - fresh.summary.size()),
            "chronex: chronex.state cannot be read (it does not start with \"chronex-state "
            "1\"): it is started afresh\n");
  EXPECT_EQ(read_file("chronex.state").substr(0, 16), "chronex-state 1\n");

  // A damaged line costs only itself.
  write_file("chronex.state",
             "chronex-state 1\nlogged 2026-12-14T17:03:21Z +1.000000 - none\nlogged ?\n");
  (void)run(sim::SimSetup{});
  const std::string state = read_file("chronex.state");
  EXPECT_NE(state.find("\nlogged 2026-12-14T17:03:21Z +1.000000 - none\nlogged "
                       "2026-12-15T17:03:21Z"),
            std::string::npos)
      << state;

  std::filesystem::remove("chronex.state");
  std::filesystem::create_directory("chronex.state");
  const Ran unwritten = run(sim::SimSetup{});
  EXPECT_EQ(unwritten.status, 0);
  EXPECT_NE(unwritten.errors.find("chronex: chronex.state cannot be read (a folder, not a regular "
                                  "file): it is started afresh\nchronex: cannot write "
                                  "chronex.state: a folder stands in its place; the call is not "
                                  "recorded there\n"),
            std::string::npos)
      << unwritten.errors;
}

// With pulses on the lines go on until something ends them; the summary
// says what. A call of a chosen length does all it was asked and hangs up.
TEST_F(StateOfTheSite, TheSummarySaysWhyTheLinesStopped) {
  write_file("chronex.cfg", "T9,5550142\r\n1ehyda\r\nm\r\n1\r\n1");
  struct Case {
    const char* name;
    void (*make)(sim::SimSetup&);
    const char* seconds;
    int status;
    std::string ends;
  };
  const Case cases[] = {
      {"silence", [](sim::SimSetup& s) { s.service_stops_after_lines = 30; }, "", 0,
       "clocks not set (d), log written, ended: the service fell silent\n"},
      {"carrier", [](sim::SimSetup& s) { s.carrier_lost_after_lines = 30; }, "", 0,
       "ended: carrier lost\n"},
      {"time up", [](sim::SimSetup&) {}, "40", 0, "ended: CHRONEX_CALL_SECONDS=40 reached\n"},
      {"time up before the time code", [](sim::SimSetup&) {}, "5", kExitNoTimeCode,
       "clocks not set (d), log not written (no usable time code), clocks not compared, ended: "
       "CHRONEX_CALL_SECONDS=5 reached\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SimSetup setup;
    setup.printer_ports = {0x378};
    c.make(setup);
    CallExtras extras;
    extras.call_seconds = c.seconds;
    const Ran ran = run(setup, extras);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.summary.substr(ran.summary.size() - std::min(ran.summary.size(), c.ends.size())),
              c.ends);
  }
}

}  // namespace
}  // namespace chronex
