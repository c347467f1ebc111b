// The check before a first call, on the simulated PC: what it shows, the
// status a call would end with, and that it dials, sets, pulses and writes
// nothing.
#include "client/site_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/chronex.h"
#include "client/exit_status.h"
#include "sim/sim_pc.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

// What one run leaves behind, copied out so that it outlives the simulated PC: the exit status,
// both output streams and the machine's events in the order they happened.
struct Checked {
  int status;
  std::string console;
  std::string errors;
  std::vector<std::string> events;
};

// Goes in through run_chronex with the option, so the way from the command line to check_site is
// tested as well. Each call builds its own PC; only files in the folder carry over from one run to
// the next.
Checked check(const sim::SimSetup& setup, const CallExtras& extras = {}) {
  sim::SimPc pc(setup);
  const char* args[] = {"chronex", "--check"};
  // The 2 is the number of entries in args and has to change with them.
  const int status = run_chronex(pc, 2, args, extras);
  std::vector<std::string> events;
  for (const sim::Event& e : pc.events()) events.push_back(e.what);
  return {status, pc.console_output(), pc.console_errors(), events};
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

using SiteCheck = InScratchFolder;

// Nothing is sent, set, pulsed or written; the serial device is locked, set
// up and released, as a call does before it dials; the clocks are read.
TEST_F(SiteCheck, ShowsWhatACallWouldUseAndUsesNothing) {
  // The expected text spells these settings out: T with the number, then 2 for COM2, e, h, y, s
  // and a in the order of the lines from "modem" to "log", m for UTC-7, and the two 1s for
  // daylight saving and the CMOS clock.
  write_file("chronex.cfg", "T9,5550142\r\n2ehysa\r\nm\r\n1\r\n1");
  sim::SimSetup setup;
  // Needed because y asks for pulses: without a port the section would hold a note instead of an
  // address, and the comparison of the whole text would fail.
  setup.printer_ports = {0x378};
  const Checked c = check(setup);
  EXPECT_EQ(c.status, 0);
  // Compared as a whole, so a change of wording, order or blank lines in any section shows up
  // here. The other tests look only for the parts they are about.
  EXPECT_EQ(c.console,
            "chronex --check: what a call would use, looked at without dialing.\n"
            "\nEnvironment\n"
            "  CHRONEX_MODEM_INIT: unset, no modem command of the site's own\n"
            "  CHRONEX_CALL_SECONDS: unset, a call with pulses on lasts as long as the service "
            "sends\n"
            "\nchronex.cfg\n"
            "  dialing: by the modem, tone, number 9,5550142\n"
            "  port: COM2\n"
            "  modem: answers its commands (e)\n"
            "  speed: 1200 bit/s, the time code with its date (h)\n"
            "  pulses: the printer port at every line; the call goes on while the service sends "
            "(y)\n"
            "  clocks: set from the service (s)\n"
            "  log: each call's offsets appended to chronex.dif (a)\n"
            "  zone: UTC-7 (US Mountain); the service's daylight-saving hour applied\n"
            "  CMOS clock: set and compared too\n"
            "\nSerial port\n"
            "  COM2: the simulated modem's line\n"
            "  opened, locked and set up; the modem shows CTS, DSR, no carrier\n"
            "\nClocks\n"
            "  the computer clock reads 2026-12-15 10:03:00.00 UTC\n"
            "  the CMOS clock reads 2026-12-15 10:03:00 UTC\n"
            "  the computer clock is the simulated DOS clock\n"
            "  the CMOS clock is the simulated one\n"
            "\nPrinter port\n"
            "  the printer port: at 0x378\n"
            "\nReference clock\n"
            "  no reference-clock feed\n"
            "\nFiles\n"
            "  chronex.dif: a call can append its line\n"
            "  chronex.state: none yet; the first call writes it\n"
            "\nA call could work.\n");
  EXPECT_EQ(c.errors, "chronex: check: a call could work\n");
  // An exact list, so one event too many fails as surely as one missing. It also fixes the order:
  // the lock comes before the set-up, and the port is released before the first clock is read.
  const std::vector<std::string> expected = {"lock com2",
                                             "init com2 83 status 30",
                                             "release com2",
                                             "dos read time 10:03:00.00",
                                             "dos read date 2026-12-15",
                                             "cmos read time 10 03 00",
                                             "cmos read date 20 26 12 15"};
  EXPECT_EQ(c.events, expected);
  // The log is on in these settings, so chronex.dif was really tried for appending, and the trial
  // must leave no file behind.
  EXPECT_FALSE(std::filesystem::exists("chronex.dif"));
  EXPECT_FALSE(std::filesystem::exists("chronex.state"));
}

// Writes no chronex.cfg, so check_settings takes its branch for a missing file. Status 0 shows
// that this alone is no problem for a call, and COM1 that the built-in settings are described all
// the same.
TEST_F(SiteCheck, WithoutChronexCfgTheBuiltInSettings) {
  const Checked c = check(sim::SimSetup{});
  EXPECT_EQ(c.status, 0);
  EXPECT_TRUE(has(c.console,
                  "\nchronex.cfg\n  not in this folder: a call uses the built-in settings below\n"
                  "  note: the daily unit makes no call without chronex.cfg; write it with "
                  "chroncfg\n"))
      << c.console;
  EXPECT_TRUE(has(c.console, "  port: COM1\n"));
}

// Each problem is said where it is found, with the status a call would end
// with: those that end a call before it dials first, in a call's order,
// then those after its hang-up, 2 before 5 before 4.
TEST_F(SiteCheck, TheStatusACallWouldEndWith) {
  // Sets the clocks and keeps a log, without pulses. With "s" and 1200 bit/s the check also asks
  // whether the clocks could be set, which the case of the refusing clock depends on.
  const char* kSetting = "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1";
  // Pulses on, clocks only compared, no log. A feed is refused to a call that sets the clocks, so
  // the cases about an unreachable feed need these settings to get past feed_possible.
  const char* kFeeding = "T9,5550142\r\n1ehydn\r\nm\r\n1\r\n1";
  struct Case {
    const char* name;
    const char* cfg;
    // Puts the fault into an otherwise working setup. It does nothing in the syntax case, where
    // the fault is in cfg.
    std::function<void(sim::SimSetup&, CallExtras&)> make;
    int status;
    // The beginning of the problem's text: it is looked for directly after "PROBLEM: " and
    // directly after the status, so words from the middle would not match.
    std::string problem;
  };
  const Case cases[] = {
      {"environment", kSetting,
       [](sim::SimSetup& s, CallExtras&) { s.environment_fault = "CHRONEX_REFCLOCK=x names no"; },
       kExitBadEnvironment, "CHRONEX_REFCLOCK=x names no"},
      {"modem init", kSetting, [](sim::SimSetup&, CallExtras& e) { e.modem_init = "ATZ\rATD1"; },
       kExitBadEnvironment, "CHRONEX_MODEM_INIT=\"ATZ\\x0DATD1\" is not sent"},
      {"call seconds", kSetting, [](sim::SimSetup&, CallExtras& e) { e.call_seconds = "0"; },
       kExitBadEnvironment, "CHRONEX_CALL_SECONDS=\"0\" is no length of a call"},
      {"syntax", "T9,5550142\r\n3ehnsa\r\nm\r\n1\r\n1", [](sim::SimSetup&, CallExtras&) {},
       kExitFatal, "syntax error in chronex.cfg: line 2 does not start with the port"},
      {"feed of a setting call", kSetting, [](sim::SimSetup& s, CallExtras&) { s.refclock = true; },
       kExitBadEnvironment, "CHRONEX_REFCLOCK=sim:feed is set, but this call sets the computer"},
      {"console", kSetting,
       [](sim::SimSetup& s, CallExtras&) { s.serial_problem = "it is the system's console"; },
       kExitFatal, "it is the system's console"},
      {"locked", kSetting, [](sim::SimSetup& s, CallExtras&) { s.lock_holder = "held by 42"; },
       kExitDeviceLocked, "held by 42; a call would send nothing"},
      {"no CTS", kSetting, [](sim::SimSetup& s, CallExtras&) { s.cts = false; },
       kExitNoModemSignals, "the modem shows no CTS, so a call would not dial"},
      {"no DSR", kSetting, [](sim::SimSetup& s, CallExtras&) { s.dsr = false; },
       kExitNoModemSignals, "the modem shows no DSR"},
      {"locked before a refused clock", kSetting,
       [](sim::SimSetup& s, CallExtras&) {
         // Two faults on purpose. The lock goes to stop() and the clock to after(), so the status
         // has to stay with the lock although both problems are printed.
         s.lock_holder = "held by 42";
         s.dos_refuses_set = true;
       },
       kExitDeviceLocked, "held by 42"},
      {"clock refuses", kSetting, [](sim::SimSetup& s, CallExtras&) { s.dos_refuses_set = true; },
       kExitClockNotSet, "the computer clock could not be set: it refuses a setting"},
      {"clock unread", kSetting, [](sim::SimSetup& s, CallExtras&) { s.dos_readable = false; },
       kExitClockNotSet, "the computer clock could not be read"},
      {"CMOS unread", kSetting, [](sim::SimSetup& s, CallExtras&) { s.cmos_readable = false; },
       kExitClockNotSet, "the CMOS clock could not be read"},
      {"feed unreachable", kFeeding,
       [](sim::SimSetup& s, CallExtras&) {
         // The feed must be switched on as well as broken: without a feed name, check_feed returns
         // before it looks at the problem.
         s.refclock = true;
         s.refclock_failure = "no socket";
       },
       kExitNoTimeCode, "not one sample would reach the feed: no socket"},
      {"a feed before a clock", kFeeding,
       [](sim::SimSetup& s, CallExtras&) {
         // Here the clock wins, though the feed is found later: check_clocks reports with rank 2,
         // and the feed's rank 1 in check_feed must not replace it. The clock's reading is needed
         // because the settings ask for 1200 bit/s.
         s.refclock = true;
         s.refclock_failure = "no socket";
         s.dos_readable = false;
       },
       kExitClockNotSet, "the computer clock could not be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the file of the case before. The setup and extras are new in each round, so faults
    // do not add up.
    write_file("chronex.cfg", c.cfg);
    sim::SimSetup setup;
    CallExtras extras;
    c.make(setup, extras);
    const Checked got = check(setup, extras);
    EXPECT_EQ(got.status, c.status);
    EXPECT_TRUE(has(got.console, "  PROBLEM: " + c.problem)) << got.console;
    // Number and reason are matched as one string, which catches a status() and a why() that speak
    // of different problems.
    EXPECT_TRUE(has(got.errors, "chronex: check: a call would end with status " +
                                    std::to_string(c.status) + ": " + c.problem))
        << got.errors;
    for (const std::string& e : got.events) {
      // These parts name dialing, setting, pulsing and feeding. Reading a clock stays allowed,
      // since its events say "dos read time" and "cmos read time" and so match neither clock
      // pattern.
      EXPECT_FALSE(has(e, "send") || has(e, "dos time") || has(e, "cmos time ") || has(e, "out ") ||
                   has(e, "sample"))
          << e;
    }
    // A device nobody may use as a modem is not even opened.
    if (!setup.serial_problem.empty()) {
      // The case uses port 1, so a lock, set-up or release would each show as an event naming
      // com1.
      for (const std::string& e : got.events) EXPECT_FALSE(has(e, "com1")) << e;
    }
  }
}

TEST_F(SiteCheck, FilesACallWrites) {
  write_file("chronex.cfg", "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  // A folder under the log's name exists but cannot be appended to. The final a in the settings
  // above is what makes check_files try it.
  std::filesystem::create_directory("chronex.dif");
  // Lacks the first line that a state file has to start with, so it is read as kUnreadable, not as
  // kMissing.
  write_file("chronex.state", "not a state\n");
  const Checked c = check(sim::SimSetup{});
  // Only the log decides this status; the state file on its own would have left it at 0.
  EXPECT_EQ(c.status, kExitLogLost);
  EXPECT_TRUE(has(c.console,
                  "  PROBLEM: chronex.dif cannot be opened for appending: a folder, not a "
                  "regular file\n"))
      << c.console;
  EXPECT_TRUE(has(c.console,
                  "  note: chronex.state cannot be read (it does not start with "
                  "\"chronex-state 1\"): the next call starts it afresh\n"))
      << c.console;
  // Starting afresh is left to the next call: the check must leave even a useless state file as it
  // found it.
  EXPECT_EQ(read_file("chronex.state"), "not a state\n");
}

// A printer port that does not answer costs a call its pulses, not its
// status.
TEST_F(SiteCheck, APrinterPortMissingIsANote) {
  // The y asks for pulses, while the default setup has no printer port to give them. With n the
  // section would not appear at all.
  write_file("chronex.cfg", "T9,5550142\r\n1ehysn\r\nm\r\n1\r\n1");
  const Checked c = check(sim::SimSetup{});
  EXPECT_EQ(c.status, 0);
  EXPECT_TRUE(has(c.console,
                  "\nPrinter port\n  no printer port\n  note: no printer port is "
                  "fitted: a call would go on without pulses"))
      << c.console;
}

}  // namespace
}  // namespace chronex
