// Whole calls of chronex on the simulated PC, compared byte for byte with
// what the user must see, and with the exit status and, where the order
// matters, what the client did to the line and the printer port.
//
// The simulated service starts its clock at 17:02:57 UTC on 2026-12-15;
// without a configuration file the client takes UTC-7, so the service's
// local time starts at 10:02:57, while both of the computer's clocks start
// at 10:03:00. The modem connects about ten seconds into the call; the
// service then sends three lines of text without an end character and one
// time code a second, and ends its lines with "#" once it has seen an
// on-time character come back.
#include "client/chronex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/version.h"
#include "common/package_version.h"
#include "common/time_units.h"
#include "sim/sim_pc.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

constexpr int64_t kSecond = kMicrosPerSecond;

// --- What the console shows, piece by piece. ---

std::string version() { return std::string("\nVersion of ") + build_date() + " \n"; }

const char kNoConfig[] = "\n can't open file chronex.cfg, use default configuration.";
const char kConnect[] = "\n modem answer= CONNECT";
const char kWillNotBeSet[] = "\n Computer clock will not be set.";

// The service's text, as it reaches the screen inside the first line.
const char kServiceText[] =
    "\r\nSimulated time service for testing"
    "\r\nTime code follows, one line each second, in UTC"
    "\r\nThe last character of a line marks its second";

// A time-code line of the service at 1200 bit/s, as the display phase and
// the pulse phase show it.
std::string shown_time_code(const char* utc, char on_time = '#') {
  return std::string("\n \r\n26-12-15 ") + utc + " 00 UTC " + on_time;
}

// The lines between the given seconds of 17:03, the first included.
std::string shown_time_codes(int first, int last) {
  std::string text;
  for (int second = first; second <= last; ++second) {
    char utc[16];
    std::snprintf(utc, sizeof utc, "17:03:%02d", second);
    text += shown_time_code(utc);
  }
  return text;
}

// The twelve lines of the display phase after a modem dial: the end of the
// modem's "CONNECT\r\n", the service's text and its first time code ended
// by "*", then eleven lines ended by "#".
std::string display_after_dial() {
  return std::string("\n \r\n") + kServiceText + "\r\n26-12-15 17:03:09 00 UTC *" +
         shown_time_codes(10, 20);
}

const char kClocksSet[] = "\n Computer clock set.\n CMOS clock set.";

// The comparison one second after the clocks were set to the second plus
// 10 hundredths: 18 ticks later the DOS clock reads .08 past the service.
std::string compared_after_setting(const char* local) {
  return std::string("\n Computer time= 26-12-15 ") + local + ".08" +
         "\n ZAB time     = 26-12-15 " + local + ".00" +
         "\n Computer clock fast by 0.08 seconds."
         "\n Difference is 1 computer clock tick(s)."
         "\n\nCompare time of CMOS (Battery-run) Clock with ZAB.\n"
         "\nCMOS time= 26-12-15 " +
         local + "\nZAB  time= 26-12-15 " + local + "\n Time agrees to within 1 second.";
}

// The comparison at 10:03:23 local (26 s into the call) of clocks that were
// not set: the DOS clock has counted 473 ticks (25.98 s) since 10:03:00, the
// CMOS clock 26 whole seconds.
const char kComparedUnset[] =
    "\n Computer time= 26-12-15 10:03:25.98"
    "\n ZAB time     = 26-12-15 10:03:23.00"
    "\n Computer clock fast by 2.98 seconds."
    "\n Difference is 54 computer clock tick(s)."
    "\n\nCompare time of CMOS (Battery-run) Clock with ZAB.\n"
    "\nCMOS time= 26-12-15 10:03:26"
    "\nZAB  time= 26-12-15 10:03:23"
    "\n Computer clock fast by 3.00 seconds.";

const char kAbnormalEnd[] = "Abnormal program termination\r\n";

const std::vector<std::string> kModemDialCommands = {"ATZ", "AT E1 M1 Q0 V1 ", "ATDT9,5550142"};

// --- Running a call. ---

struct Call {
  std::string console;
  std::string errors;   // standard error but its last line
  std::string summary;  // that line, the run's summary
  std::string journal;  // all of standard error as the journal takes it
  int status;
  std::vector<std::string> events;
  std::vector<int64_t> event_times_us;
  std::vector<std::string> commands;  // to the modem in command mode
  std::string returned;               // every byte the service received
  int64_t end_us;
  std::string insistent_summary;  // prepared for a second stop signal
};

Call finish(sim::SimPc& pc, std::vector<const char*> args) {
  args.insert(args.begin(), "chronex");
  const int status = run_chronex(pc, static_cast<int>(args.size()), args.data());
  std::vector<std::string> events;
  std::vector<int64_t> times;
  for (const sim::Event& e : pc.events()) {
    events.push_back(e.what);
    times.push_back(e.at_us);
  }
  // A run ends with its summary: the last line of standard error.
  std::string errors = pc.console_errors();
  const size_t last = errors.size() < 2 ? std::string::npos : errors.rfind('\n', errors.size() - 2);
  const size_t start = last == std::string::npos ? 0 : last + 1;
  std::string summary = errors.substr(start);
  errors.erase(start);
  return {pc.console_output(),
          errors,
          summary,
          pc.console_journal(),
          status,
          events,
          times,
          pc.modem_commands(),
          pc.service_received(),
          pc.now_us(),
          pc.insistent_stop_summary()};
}

Call call(const sim::SimSetup& setup, std::vector<const char*> args = {}) {
  sim::SimPc pc(setup);
  return finish(pc, args);
}

// A serial line that carries nothing more to the computer once the client
// has taken `bytes` bytes: a modem that stops answering halfway through.
class FallsSilentAfter : public sim::SimPc {
 public:
  FallsSilentAfter(const sim::SimSetup& setup, int bytes) : SimPc(setup), left_(bytes) {}

  bool serial_wait_receive(int port, SerialStatus* status) override {
    const int64_t start = now_us();
    for (;;) {
      if (!SimPc::serial_wait_receive(port, status)) return false;
      if (left_ > 0) return true;
      (void)SimPc::serial_receive(port);  // lost: taken and dropped
      if (now_us() - start >= kSecond) return false;
    }
  }
  uint8_t serial_receive(int port) override {
    --left_;
    return SimPc::serial_receive(port);
  }

 private:
  int left_;
};

using WholeCall = InScratchFolder;

TEST_F(WholeCall, DefaultConfiguration) {
  const Call c = call(sim::SimSetup{});
  EXPECT_EQ(c.console, version() + kNoConfig + kConnect + display_after_dial() + kClocksSet +
                           compared_after_setting("10:03:23"));
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.errors, "");
  std::vector<std::string> commands = kModemDialCommands;
  commands.push_back("ATH");
  commands.push_back("ATZ");
  EXPECT_EQ(c.commands, commands);
  // Fifteen on-time characters back, the "%" and the escape.
  EXPECT_EQ(c.returned, "*" + std::string(14, '#') + "%+++");
  for (const std::string& e : c.events) {  // without pulses no port is touched
    EXPECT_NE(e.substr(0, 3), "in ");
    EXPECT_NE(e.substr(0, 4), "out ");
  }
}

TEST_F(WholeCall, TheFirstArgumentAsksForTheConfigurationDump) {
  const std::string dump =
      "\n input configuration \n ATDT9,5550142\r"
      "\n utcdif= -7"
      "\n cmport= COM1"
      "\n atflag= 1"
      "\n dsflag= 1"
      "\n echo  = 1"
      "\n hs    = 1"
      "\n lpt1  = 0"
      "\n lp adr= 37a"
      "\n set clk ?, (1=y)= 1"
      "\n wrt to file (1=y)=0";
  const struct {
    std::vector<const char*> args;
    bool dump;
  } cases[] = {
      {{"-d"}, true},
      {{"-dq"}, true},
      {{"-D"}, false},
      {{"d"}, false},
      {{"/d"}, false},
      {{}, false},
      {{"x", "-d"}, false},
      {{"-d", "x"}, true},
      // The first arguments that do something else count only whole, and
      // only first.
      {{"-d", "--check"}, true},
      {{"-d", "--status"}, true},
      {{"--checks"}, false},
      {{"--status=1"}, false},
  };
  // Without CTS the call ends right after the start-up.
  sim::SimSetup setup;
  setup.cts = false;
  for (const auto& c : cases) {
    const Call got = call(setup, c.args);
    EXPECT_EQ(got.console, version() + kNoConfig + (c.dump ? dump : "") +
                               "\nCannot dial because modem does not show clear to send (CTS).")
        << (c.args.empty() ? "" : c.args[0]);
  }
}

// Line 1 of chronex.cfg is shown as the service's lines are: an escape
// sequence in it, seven-bit or eight-bit, cannot drive the terminal.
TEST_F(WholeCall, TheDumpShowsControlCharactersOfLine1InCaretNotation) {
  write_file("chronex.cfg",
             "T9,\x1b]0;x\x07\x9b"
             "2J555\r\n1ehnsn\r\nm\r\n1\r\n1");
  sim::SimSetup setup;
  setup.cts = false;
  const Call got = call(setup, {"-d"});
  EXPECT_NE(got.console.find("\n input configuration \n ATDT9,^[]0;x^GM-^[2J555\r\n utcdif= "),
            std::string::npos)
      << got.console;
}

// Help and version are answered from the first argument alone: nothing is
// read, set up, dialled or written, even with a configuration that would log.
TEST_F(WholeCall, HelpAndVersionTouchNothing) {
  write_file("chronex.cfg", "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  const struct {
    std::vector<const char*> args;
    std::string starts;
  } cases[] = {
      {{"--help"}, "Usage: chronex"},
      {{"-h"}, "Usage: chronex"},
      {{"--help", "-d"}, "Usage: chronex"},
      {{"--version"}, version_line("chronex")},
  };
  for (const auto& c : cases) {
    const Call got = call(sim::SimSetup{}, c.args);
    EXPECT_EQ(got.status, 0) << c.args[0];
    EXPECT_EQ(got.console.substr(0, c.starts.size()), c.starts) << c.args[0];
    EXPECT_EQ(got.errors + got.summary, "");
    EXPECT_TRUE(got.events.empty()) << c.args[0] << ": " << got.events.front();
    EXPECT_FALSE(std::filesystem::exists("chronex.dif"));
  }
  const Call help = call(sim::SimSetup{}, {"--help"});
  for (const char* mentioned : {"chronex.cfg", "chronex.dif", "CHRONEX_COM1", "CHRONEX_LOCKDIR"}) {
    EXPECT_NE(help.console.find(mentioned), std::string::npos) << mentioned;
  }
  // Anything else is ignored as before: the call is made.
  const Call other = call(sim::SimSetup{}, {"--helpme"});
  EXPECT_EQ(other.console.substr(0, version().size()), version());
}

TEST_F(WholeCall, ManualDialingConnected) {
  write_file("chronex.cfg", "Manual Dialing\r\n1ehnsn\r\nm\r\n1\r\n1");
  sim::SimSetup setup;
  setup.console_input = "y\n";
  setup.on_line_at_start = true;  // the user has dialled
  const Call c = call(setup);
  // The service starts at once: its first time code ends at 17:02:59.
  EXPECT_EQ(c.console, version() +
                           "\n Ready for manual dialing. Please dial now. \n enter"
                           " y <return> if connected, n <return> otherwise\n"
                           "\n " +
                           kServiceText + "\r\n26-12-15 17:02:59 00 UTC *" +
                           shown_time_code("17:03:00") + shown_time_codes(1, 10) + kClocksSet +
                           compared_after_setting("10:03:13"));
  EXPECT_EQ(c.status, 0);
  EXPECT_TRUE(c.commands.empty());
  EXPECT_EQ(c.returned, "*" + std::string(14, '#') + "%");
}

// The whole answer line is read, so nothing of it ("es" of "yes") reaches
// the shell after chronex ends; the next line is left alone.
TEST_F(WholeCall, ManualDialingReadsTheWholeAnswerLine) {
  write_file("chronex.cfg", "Manual Dialing\r\n1ehnsn\r\nm\r\n1\r\n1");
  const struct {
    const char* input;
    const char* left;
    int connected;
  } cases[] = {{"yes\nls\n", "ls\n", 1},
               {"no thanks\nls\n", "ls\n", 0},
               {"\nls\n", "ls\n", 0},
               {"Yes", "", 1}};
  for (const auto& c : cases) {
    sim::SimSetup setup;
    setup.console_input = c.input;
    setup.on_line_at_start = true;
    sim::SimPc pc(setup);
    const char* args[] = {"chronex"};
    EXPECT_EQ(run_chronex(pc, 1, args), c.connected == 1 ? 0 : kExitNoConnection);
    EXPECT_EQ(pc.console_input_left(), c.left) << c.input;
    EXPECT_EQ(pc.service_received().empty(), c.connected == 0) << c.input;
  }
}

TEST_F(WholeCall, ManualDialingNotConnected) {
  write_file("chronex.cfg", "Manual Dialing\r\n1ehnsn\r\nm\r\n1\r\n1");
  const struct {
    const char* input;
    const char* summary;
  } cases[] = {
      {"n\n", "chronex: no connection: not connected by hand (answer not y)\n"},
      {"\n", "chronex: no connection: not connected by hand (answer not y)\n"},
      {"x\n", "chronex: no connection: not connected by hand (answer not y)\n"},
      {"", "chronex: no connection: no answer to the manual-dialing question\n"},
  };
  for (const auto& [input, summary] : cases) {
    sim::SimSetup setup;
    setup.console_input = input;
    const Call c = call(setup);
    EXPECT_EQ(c.console, version() +
                             "\n Ready for manual dialing. Please dial now. \n enter"
                             " y <return> if connected, n <return> otherwise\n")
        << input;
    EXPECT_EQ(c.status, kExitNoConnection) << input;
    EXPECT_EQ(c.errors, "") << input;
    EXPECT_EQ(c.summary, summary) << input;
    EXPECT_EQ(c.events,
              (std::vector<std::string>{"lock com1", "init com1 83 status 30", "release com1"}))
        << input;
  }
}

// Every answer but CONNECT is no connection, with a status of its own and
// the modem's result named in full; NO DIALTONE has a "T" too.
TEST_F(WholeCall, TheModemReportsNoConnection) {
  const struct {
    sim::DialResult result;
    const char* shown;  // up to the letter that ended the read
    const char* summary;
  } cases[] = {
      {sim::DialResult::kBusy, "BUSY", "BUSY"},
      {sim::DialResult::kNoCarrier, "NO CAR", "NO CARRIER"},
      {sim::DialResult::kNoDialtone, "NO DIALT", "NO DIALTONE"},
      {sim::DialResult::kNoAnswer, "NO ANSWER", "NO ANSWER"},
      {sim::DialResult::kError, "ER", "ERROR"},
  };
  for (const auto& c : cases) {
    sim::SimSetup setup;
    setup.dial_result = c.result;
    const Call got = call(setup);
    EXPECT_EQ(got.console, version() + kNoConfig + "\n modem answer= " + c.shown) << c.shown;
    EXPECT_EQ(got.status, kExitNoConnection) << c.shown;
    EXPECT_EQ(got.errors, "") << c.shown;
    EXPECT_EQ(got.summary, std::string("chronex: no connection: ") + c.summary + "\n");
    EXPECT_EQ(got.commands, kModemDialCommands) << c.shown;  // no hang-up
    EXPECT_TRUE(got.returned.empty()) << c.shown;
  }
}

// An answer to the dial that is no result chronex knows, whether it came
// with a result's letter or not: no connection, but the modem may stand on
// line, so it is hung up: DTR dropped, the escape and ATH; the service is
// told nothing.
TEST_F(WholeCall, AnAnswerItDoesNotKnowIsNoConnectionAndHungUp) {
  const struct {
    const char* answer;
    bool service_silent;  // nothing follows it: the read waits its limit out
  } cases[] = {{"connect 1200", false}, {"CONNEXION 1200 bps", false}, {"connect 1200", true}};
  for (const auto& [answer, service_silent] : cases) {
    sim::SimSetup setup;
    setup.connect_lines = {answer};
    if (service_silent) setup.service_stops_after_lines = 0;
    const Call got = call(setup);
    EXPECT_EQ(got.status, kExitNoConnection) << answer;
    std::vector<std::string> commands = kModemDialCommands;
    commands.push_back("ATH");
    EXPECT_EQ(got.commands, commands) << answer;
    EXPECT_EQ(got.summary.rfind("chronex: no connection: the modem answered \"", 0), 0u)
        << got.summary;
    EXPECT_NE(got.summary.find("\", which is no result chronex knows; hung up in case it "
                               "connected\n"),
              std::string::npos)
        << got.summary;
    EXPECT_NE(std::find(got.events.begin(), got.events.end(), "dtr off"), got.events.end())
        << answer;
    EXPECT_EQ(got.returned.find('%'), std::string::npos) << answer;
  }
}

TEST_F(WholeCall, AModemThatStopsAnsweringEndsTheRun) {
  // Counts of bytes the client takes before the line goes quiet, by the
  // step that then waits in vain: the reads end at the "K" of the reset's
  // "OK" (the echo "TZ\r" and "\r\nOK": 7 bytes), the line end behind it
  // (2), the "K" of the set-up's "OK" ("1 \r" and "\r\nOK": 7), and the
  // "\r" that ends the echo of the dial command ("42\r": 3).
  // Silence to the dial itself is no connection rather than a fatal stop.
  const struct {
    int bytes;
    const char* message;
    size_t commands;
    int status;
    const char* errors;
    const char* summary;
  } cases[] = {
      {0, "\n No response from modem. -1\n", 1, kExitFatal, kAbnormalEnd,
       "no call: no response from the modem to ATZ (step 1); is it on, and its cable in?"},
      {7, "\n No response from modem. -2\n", 1, kExitFatal, kAbnormalEnd,
       "no call: no response from the modem to ATZ (step 2); is it on, and its cable in?"},
      {9, "\n No response from modem. -3\n", 2, kExitFatal, kAbnormalEnd,
       "no call: no response from the modem to AT E1 M1 Q0 V1 (step 3); is it on, and its "
       "cable in?"},
      {16, "\n No response from modem. -4\n", 3, kExitFatal, kAbnormalEnd,
       "no call: no response from the modem to the dial command (step 4); is it on, and its "
       "cable in?"},
      {19, "\n No response from modem. -5\n", 3, kExitNoConnection, "",
       "no connection: no answer from the modem to the dial"},
  };
  for (const auto& c : cases) {
    FallsSilentAfter pc(sim::SimSetup{}, c.bytes);
    const Call got = finish(pc, {});
    EXPECT_EQ(got.console, version() + kNoConfig + c.message);
    EXPECT_EQ(got.errors, c.errors) << c.message;
    EXPECT_EQ(got.summary, std::string("chronex: ") + c.summary + "\n");
    EXPECT_EQ(got.status, c.status) << c.message;
    EXPECT_EQ(got.commands, std::vector<std::string>(kModemDialCommands.begin(),
                                                     kModemDialCommands.begin() + c.commands))
        << c.message;
  }
}

TEST_F(WholeCall, ABlindModemThatNeverAnswersIsWaitedForAndGivesNoConnection) {
  write_file("chronex.cfg", "T9,5550142\r\n1bhnsn\r\nm\r\n1\r\n1");
  sim::SimSetup setup;
  setup.modem_silent = true;
  const Call c = call(setup);
  EXPECT_EQ(c.console, version() + "\n modem answer= ");
  EXPECT_EQ(c.status, kExitNoConnection);
  EXPECT_EQ(c.summary, "chronex: no connection: no answer from the modem to the dial\n");
  EXPECT_EQ(c.commands, kModemDialCommands);
  // 3 + 3 + 3 + 3 + 40 wait periods, two pauses of about 18 ticks and the
  // time the three commands take to send (all but their first bytes wait
  // for the transmitter, 8.3 ms each).
  EXPECT_NEAR(c.end_us, 52 * kSecond + 1'978'022 + 31 * 8'333, kSecond / 5);
}

TEST_F(WholeCall, AModemWithoutItsSignalsIsNotDialled) {
  const struct {
    bool cts;
    bool dsr;
    const char* message;
    const char* init;
    const char* missing;
  } cases[] = {
      {false, true, "show clear to send (CTS).", "init com1 83 status 20", "CTS"},
      {true, false, "show data set ready (DSR).", "init com1 83 status 10", "DSR"},
      {false, false, "show clear to send (CTS).", "init com1 83 status 00", "CTS"},
  };
  for (const auto& c : cases) {
    sim::SimSetup setup;
    setup.cts = c.cts;
    setup.dsr = c.dsr;
    const Call got = call(setup);
    EXPECT_EQ(got.console,
              version() + kNoConfig + "\nCannot dial because modem does not " + c.message);
    EXPECT_EQ(got.status, 1) << c.message;
    EXPECT_EQ(got.errors, "") << c.message;
    EXPECT_EQ(got.summary, std::string("chronex: no call: the modem shows no ") + c.missing +
                               "; is it on, and its cable in?\n");
    EXPECT_EQ(got.events, (std::vector<std::string>{"lock com1", c.init, "release com1"}))
        << c.message;
  }
}

TEST_F(WholeCall, At300BitsPerSecondLinesAreShownUntilAReadFails) {
  write_file("chronex.cfg", "T9,5550142\r\n1elnsn\r\nm\r\n1\r\n1");
  sim::SimSetup setup;
  setup.service_stops_after_lines = 4;
  const Call c = call(setup);
  // No text at 300 bit/s and no date in the lines. After the fourth line
  // the display read fails; the log and setting lines are still read (and
  // fail), the comparison is skipped.
  EXPECT_EQ(c.console, version() + kWillNotBeSet + kConnect +
                           "\n \r\n\r\n17:03:10 *"
                           "\n \r\n17:03:11 #"
                           "\n \r\n17:03:12 #"
                           "\n \r\n17:03:13 #");
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.returned, "*###%+++");
  EXPECT_EQ(c.events.at(1), "init com1 43 status 30");
  // From the last "#" sent back to the "%": 6 wait periods of the failed
  // display read and 3 each for the log and setting lines.
  const auto at = [&c](const char* event) {
    const auto found = std::find(c.events.rbegin(), c.events.rend(), event);
    return c.event_times_us[c.events.rend() - found - 1];
  };
  EXPECT_EQ(at("send 25") - at("send 23"), 12 * kSecond);
}

TEST_F(WholeCall, PrinterPortPulses) {
  // Pulses on, clocks only compared; the service stops after its 20th line,
  // which leaves two lines for the pulse phase after the comparison.
  write_file("chronex.cfg", "T9,5550142\r\n1ehydn\r\nm\r\n1\r\n1");
  const std::string kDumpFrom0x3BC =
      "\n input configuration \n ATDT9,5550142\r"
      "\n utcdif= -7"
      "\n cmport= COM1"
      "\n atflag= 1"
      "\n dsflag= 1"
      "\n echo  = 1"
      "\n hs    = 1"
      "\n lpt1  = 1"
      "\n lp adr= 37a"  // printed before the probe finds the port at 0x3BE
      "\n set clk ?, (1=y)= 0"
      "\n wrt to file (1=y)=0";
  const struct {
    std::vector<uint16_t> ports;
    bool debug;
    const char* pulsed;  // the control register pulsed, nullptr for none
  } cases[] = {
      {{0x378}, false, "37a"},
      {{0x378, 0x3BC}, false, "37a"},
      {{0x3BC}, true, "3be"},
      {{}, false, nullptr},
  };
  for (const auto& c : cases) {
    sim::SimSetup setup;
    setup.printer_ports = c.ports;
    setup.service_stops_after_lines = 20;
    const Call got =
        call(setup, c.debug ? std::vector<const char*>{"-d"} : std::vector<const char*>{});
    const std::string start = version() + (c.debug ? kDumpFrom0x3BC : "") + kWillNotBeSet;
    if (c.pulsed == nullptr) {
      EXPECT_EQ(got.console, start +
                                 "\n printer-port does not respond to pulse."
                                 "\n pulsing selection disabled." +
                                 kConnect + display_after_dial() + kComparedUnset);
      continue;
    }
    EXPECT_EQ(got.console,
              start + kConnect + display_after_dial() + kComparedUnset + shown_time_codes(24, 25))
        << c.pulsed;
    // Every good line: the end character arrives, the strobe goes low and
    // high again, the end character goes back; and only then the action,
    // such as the comparison's clock reading.
    const std::string low = std::string("out ") + c.pulsed + " 01";
    const std::string high = std::string("out ") + c.pulsed + " 00";
    int pulses = 0;
    const size_t dialled = std::find(got.events.begin(), got.events.end(), "send 41") -
                           got.events.begin();  // after the probe
    for (size_t i = dialled; i < got.events.size(); ++i) {
      if (got.events[i] != low) continue;
      ++pulses;
      ASSERT_GE(i, 1u);
      ASSERT_LT(i + 2, got.events.size());
      const std::string end_byte = got.events[i - 1].substr(5);
      EXPECT_EQ(got.events[i - 1].substr(0, 5), "recv ");
      EXPECT_EQ(got.events[i + 1], high);
      EXPECT_EQ(got.events[i + 2], "send " + end_byte);
      if (pulses == 15) {  // the comparison line
        EXPECT_EQ(got.events[i + 3].substr(0, 13), "dos read time");
      }
    }
    EXPECT_EQ(pulses, 12 + 3 + 2) << c.pulsed;
  }
}

TEST_F(WholeCall, CarrierLostDuringTheDisplayPhase) {
  // The carrier drops as the service's sixth line (its third time code)
  // ends: that line's last byte and the modem's "NO CARRIER" arrive with
  // every signal gone. The display read fails, the log and setting reads
  // fail at once, the comparison is skipped, and the hang-up reaches nobody.
  sim::SimSetup setup;
  setup.carrier_lost_after_lines = 6;
  const Call c = call(setup);
  EXPECT_EQ(c.console, version() + kNoConfig + kConnect + "\n \r\n" + kServiceText +
                           "\r\n26-12-15 17:03:09 00 UTC *" + shown_time_code("17:03:10"));
  EXPECT_EQ(c.status, kExitNoTimeCode);
  EXPECT_EQ(c.returned, "*#");
  EXPECT_EQ(c.commands, kModemDialCommands);
}

TEST_F(WholeCall, StrayBytesInTheServicesLines) {
  const std::string first =
      std::string("\n \r\n") + kServiceText + "\r\n26-12-15 17:03:09 00 UTC *";
  const struct {
    const char* name;
    int line;  // of the service, its three text lines counted
    std::function<std::string(std::string)> rewrite;
    std::string display;
    const char* compared_at;
    std::string returned;
  } cases[] = {
      // The two lines read as one end two seconds after the line before:
      // taken for a line read late, its on-time character is not returned.
      {"a byte 0xAA where the on-time character belongs: stored as \"*\", it ends nothing", 5,
       [](std::string line) { return line.substr(0, line.size() - 1) + "\xaa"; },
       first + shown_time_code("17:03:10") +
           "\n \r\n26-12-15 17:03:11 00 UTC *\r\n26-12-15 17:03:12 00 UTC #" +
           shown_time_codes(13, 21),
       "10:03:24", "*" + std::string(13, '#') + "%+++"},
      {"a line of 301 characters: 280 of them, the 280th sent back, then the rest", 4,
       [](std::string) { return "\r\n" + std::string(298, 'x') + "*"; },
       // The long line ends 2.5 s late; the service's next line ends on the
       // next whole second after it.
       first + "\n \r\n" + std::string(278, 'x') + "\n " + std::string(20, 'x') + "*" +
           shown_time_codes(13, 21),
       "10:03:24", "*x*" + std::string(12, '#') + "%+++"},
      {"an escape sequence is shown in caret notation", 4,
       [](std::string line) { return line.replace(line.find("UTC "), 4, "\x1b[2J"); },
       first + "\n \r\n26-12-15 17:03:10 00 ^[[2J#" + shown_time_codes(11, 20), "10:03:23",
       "*" + std::string(14, '#') + "%+++"},
      {"an \"M\" ends a line of the display phase", 3,
       [](std::string line) { return line.substr(0, line.size() - 1) + "M"; },
       std::string("\n \r\n") + kServiceText + "\r\n26-12-15 17:03:09 00 UTC M" +
           shown_time_code("17:03:10", '*') + shown_time_codes(11, 20),
       "10:03:23", "M*" + std::string(13, '#') + "%+++"},
      {"an \"M\" in a later line ends nothing", 15,
       [](std::string line) { return line.replace(line.find("UTC"), 3, "MET"); },
       display_after_dial(), "10:03:23", "*" + std::string(14, '#') + "%+++"},
      {"a zero byte is stored and ends the text shown", 4,
       [](std::string line) { return line.replace(2, 1, 1, '\0'); },
       first + "\n \r\n" + shown_time_codes(11, 20), "10:03:23",
       "*" + std::string(14, '#') + "%+++"},
  };
  for (const auto& c : cases) {
    sim::SimSetup setup;
    setup.rewrite_line = [&c](int n, std::string line) {
      return n == c.line ? c.rewrite(std::move(line)) : line;
    };
    const Call got = call(setup);
    EXPECT_EQ(got.console, version() + kNoConfig + kConnect + c.display + kClocksSet +
                               compared_after_setting(c.compared_at))
        << c.name;
    EXPECT_EQ(got.returned, c.returned) << c.name;
    EXPECT_EQ(got.status, 0) << c.name;
  }
}

// A PC that notes what chronex.dif holds at the moment the DOS clock is set.
class NotesTheLogWhenSetting : public sim::SimPc {
 public:
  using SimPc::SimPc;
  bool dos_set_time(const DosTime& time) override {
    log_when_set = read_file("chronex.dif");
    return SimPc::dos_set_time(time);
  }
  std::string log_when_set = "(not set)";
};

TEST_F(WholeCall, TheLogLineIsOnDiskBeforeTheClocksAreSet) {
  write_file("chronex.cfg", "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  NotesTheLogWhenSetting pc{sim::SimSetup{}};
  const Call c = finish(pc, {});
  EXPECT_EQ(c.status, 0);
  // The 13th line, 17:03:21 UTC, 24 s into the call: the DOS clock has
  // counted 436 ticks (23.95 s), the CMOS clock 24 s, since 10:03:00.
  const char kLine[] = "26-12-15 10:03:21     2.95s     3.00s\r\n";
  EXPECT_EQ(pc.log_when_set, kLine);
  EXPECT_EQ(read_file("chronex.dif"), kLine);
}

TEST_F(WholeCall, ADifferenceLogThatCannotBeWrittenIsReportedAtOnce) {
  write_file("chronex.cfg", "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  std::filesystem::create_symlink("/dev/full", "chronex.dif");  // a full disk
  const Call c = call(sim::SimSetup{});
  EXPECT_EQ(c.console, version() + kConnect + display_after_dial() +
                           "\n Cannot write time difference to chronex.dif" + kClocksSet +
                           compared_after_setting("10:03:23"));
  EXPECT_EQ(c.errors, "chronex: cannot write to chronex.dif: No space left on device\n");
  EXPECT_EQ(c.status, 2);
}

// The status after a normal hang-up, with its precedence: a lost log line
// (2) before a clock not set (5) before an action without a usable time
// code (4).
TEST_F(WholeCall, TheStatusAfterTheHangUpSaysWhatWasNotDone) {
  const struct {
    const char* name;
    const char* options;  // line 2 of chronex.cfg after the port
    std::function<void(sim::SimSetup&)> fault;
    bool dif_is_full = false;
    int status;
    const char* summary;  // what the summary says was done, behind the call's length
  } cases[] = {
      {"all done", "ehnsa", [](sim::SimSetup&) {}, false, 0, "15 lines, clocks set, log written"},
      {"compared only, all done", "ehndn", [](sim::SimSetup&) {}, false, 0,
       "15 lines, clocks not set (d), no log"},
      {"DOS refuses the setting", "ehnsn", [](sim::SimSetup& s) { s.dos_refuses_set = true; },
       false, kExitClockNotSet, "15 lines, a clock refused its setting, no log"},
      {"no CMOS clock to set", "ehnsn", [](sim::SimSetup& s) { s.has_cmos = false; }, false,
       kExitClockNotSet,
       "15 lines, a clock refused its setting, no log, a clock could not be read"},
      {"compared only, the computer clock unreadable", "ehndn",
       [](sim::SimSetup& s) { s.dos_readable = false; }, false, kExitClockNotSet,
       "15 lines, clocks not set (d), no log, a clock could not be read"},
      {"compared only, the CMOS clock unreadable, the comparison line garbled", "ehndn",
       [](sim::SimSetup& s) {
         s.cmos_readable = false;
         s.rewrite_line = [](int n, std::string line) { return n == 17 ? "\r\nnoise#" : line; };
       },
       false, kExitClockNotSet,
       "15 lines, clocks not set (d), no log, clocks not compared, a clock could not be read"},
      {"the line drops before any time code", "ehnsa",
       [](sim::SimSetup& s) { s.carrier_lost_after_lines = 6; }, false, kExitNoTimeCode,
       "2 lines, clocks not set (no usable time code), log not written (no usable time code), "
       "clocks not compared, ended: carrier lost"},
      {"the service falls silent before the comparison", "ehnsn",
       [](sim::SimSetup& s) { s.service_stops_after_lines = 17; }, false, kExitNoTimeCode,
       "14 lines, clocks set, no log, clocks not compared, ended: the service fell silent"},
      {"the setting line garbled", "ehnsn",
       [](sim::SimSetup& s) {
         s.rewrite_line = [](int n, std::string line) { return n == 16 ? "\r\nnoise#" : line; };
       },
       false, kExitNoTimeCode,
       "15 lines, clocks not set (no usable time code), no log, clocks not compared"},
      {"a clock refused, then no comparison", "ehnsn",
       [](sim::SimSetup& s) {
         s.dos_refuses_set = true;
         s.service_stops_after_lines = 17;
       },
       false, kExitClockNotSet,
       "14 lines, a clock refused its setting, no log, clocks not compared, ended: the service "
       "fell silent"},
      {"a full disk and a clock refused", "ehnsa",
       [](sim::SimSetup& s) { s.dos_refuses_set = true; }, true, kExitLogLost,
       "15 lines, a clock refused its setting, log not written"},
      {"at 300 bit/s, lines shown", "elnsa",
       [](sim::SimSetup& s) { s.service_stops_after_lines = 4; }, false, 0,
       "4 lines, clocks not set (300 bit/s), log not written (no usable time code), ended: the "
       "service fell silent"},
      {"at 300 bit/s, no line at all", "elnsa",
       [](sim::SimSetup& s) { s.service_stops_after_lines = 0; }, false, kExitNoTimeCode,
       "0 lines, clocks not set (300 bit/s), log not written (no usable time code), ended: the "
       "service fell silent"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove("chronex.dif");
    if (c.dif_is_full) std::filesystem::create_symlink("/dev/full", "chronex.dif");
    write_file("chronex.cfg", std::string("T9,5550142\r\n1") + c.options + "\r\nm\r\n1\r\n1");
    sim::SimSetup setup;
    c.fault(setup);
    const Call got = call(setup);
    EXPECT_EQ(got.status, c.status) << c.name;
    const size_t done = got.summary.find(" s: ");
    ASSERT_EQ(got.summary.rfind("chronex: call of ", 0), 0u) << got.summary;
    ASSERT_NE(done, std::string::npos) << got.summary;
    EXPECT_EQ(got.summary.substr(done + 4), c.summary + std::string("\n")) << c.name;
    // The journal sees a call that did all it was asked as news, any other
    // as an error.
    EXPECT_EQ(got.journal.substr(got.journal.rfind("<")),
              (c.status == 0 ? "<6>" : "<3>") + got.summary)
        << c.name;
  }
}

TEST_F(WholeCall, ADifferenceLogThatCannotBeOpenedGivesItsReasonAndStatus) {
  write_file("chronex.cfg", "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  std::filesystem::create_directory("chronex.dif");
  const Call c = call(sim::SimSetup{});
  EXPECT_EQ(c.console, version() + "\n Cannot open file for writing time difference" + kConnect +
                           display_after_dial() + kClocksSet + compared_after_setting("10:03:23"));
  EXPECT_EQ(c.errors, "chronex: cannot open chronex.dif: Is a directory\n");
  EXPECT_EQ(c.status, kExitLogLost);
}

TEST_F(WholeCall, AConfigurationThatCannotBeReadGivesItsReasonAndTheDefaults) {
  std::filesystem::create_symlink("chronex.cfg", "chronex.cfg");  // a loop
  const Call c = call(sim::SimSetup{});
  EXPECT_EQ(c.console, version() + kNoConfig + kConnect + display_after_dial() + kClocksSet +
                           compared_after_setting("10:03:23"));
  EXPECT_EQ(c.errors, "chronex: cannot read chronex.cfg: Too many levels of symbolic links\n");
  EXPECT_EQ(c.status, 0);
}

// A value the environment gave wrong stops the run before anything is
// printed, read, locked or dialed.
TEST_F(WholeCall, AnEnvironmentFaultStopsTheRunBeforeItStarts) {
  write_file("chronex.cfg", "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  sim::SimSetup setup;
  setup.environment_fault = "CHRONEX_REFCLOCK=\"x\" names no reference clock";
  const Call c = call(setup);
  EXPECT_EQ(c.status, kExitBadEnvironment);
  EXPECT_EQ(c.console, "");
  EXPECT_EQ(c.errors, "");
  EXPECT_EQ(c.summary, "chronex: no call: CHRONEX_REFCLOCK=\"x\" names no reference clock\n");
  EXPECT_TRUE(c.events.empty());
  EXPECT_FALSE(std::filesystem::exists("chronex.dif"));
}

// --- Another process on the line, and stop signals. ---

TEST_F(WholeCall, ALockedDeviceIsLeftAloneWithStatusSix) {
  write_file("chronex.cfg", "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  sim::SimSetup setup;
  setup.lock_holder = "/dev/ttyS0 is in use by process 4321";
  const Call c = call(setup);
  EXPECT_EQ(c.status, 6);
  EXPECT_EQ(c.errors, "");
  EXPECT_EQ(c.summary, "chronex: no call: /dev/ttyS0 is in use by process 4321; nothing sent\n");
  EXPECT_EQ(c.console, version());
  // Not set up, nothing sent, and the other process's lock not touched.
  EXPECT_EQ(c.events, std::vector<std::string>{"lock com1 refused"});
  EXPECT_TRUE(c.commands.empty());
}

// What the client did from the moment it took the stop signal: bytes sent
// as text, DTR and the release in angle brackets; reads left out.
std::string after_stop(const Call& c, int64_t* stop_at_us) {
  std::string done;
  bool stopped = false;
  for (size_t i = 0; i < c.events.size(); ++i) {
    const std::string& e = c.events[i];
    if (e.rfind("stop ", 0) == 0) {
      stopped = true;
      *stop_at_us = c.event_times_us[i];
    } else if (!stopped) {
      continue;
    } else if (e.rfind("send ", 0) == 0) {
      done += static_cast<char>(std::stoi(e.substr(5), nullptr, 16));
    } else if (e == "dtr off" || e == "dtr on" || e == "release com1") {
      done += "<" + e + ">";
    }
  }
  return done;
}

// A stop signal ends the call as a hang-up would, as far as the call has
// come, within a few seconds, with 128 + its number.
TEST_F(WholeCall, AStopSignalHangsUpAsFarAsTheCallHasCome) {
  const struct {
    const char* name;
    const char* config;  // nullptr: none
    int signal;
    int64_t at_us;
    std::string console_input;
    bool on_line_at_start;
    std::string done;
    int64_t most_us;  // from the stop to the end
    const char* summary;
    // What a second signal would say, when it came during the hang-up: as
    // the summary stood at the first.
    const char* insistent;
  } cases[] = {
      // On line: the "%", DTR down and up again (the modem hangs up), then
      // the escape and ATH in case it did not.
      {"DuringTheDisplay", nullptr, 2, 15 * kSecond, "", false,
       "%<dtr off><dtr on>+++ATH\r<release com1>", 6 * kSecond,
       "call stopped by signal 2 after 20 s: 3 lines",
       "call stopped by signal 2 after 15 s: 3 lines"},
      {"DuringTheNormalHangUp", nullptr, 15, 28 * kSecond, "", false,
       "%<dtr off><dtr on>+++ATH\r<release com1>", 6 * kSecond,
       "call stopped by signal 15 after 33 s: 15 lines",
       "call stopped by signal 15 after 28 s: 15 lines"},
      // Dialling: no service to tell and no call to escape from.
      {"WhileTheModemDials", nullptr, 1, 5 * kSecond, "", false,
       "<dtr off><dtr on>ATH\r<release com1>", 3 * kSecond, "no call: stopped by signal 1",
       "no call: stopped by signal 1"},
      // By hand: only the "%"; the user hangs up.
      {"AfterManualDialing", "Manual Dialing\r\n1ehnsn\r\nm\r\n1\r\n1", 2, 8 * kSecond, "y\n", true,
       "%<release com1>", kSecond / 10, "call stopped by signal 2 after 8 s: 6 lines",
       "call stopped by signal 2 after 8 s: 6 lines"},
      // Outside a call the run ends at once.
      {"AtTheManualDialingPrompt", "Manual Dialing\r\n1ehnsn\r\nm\r\n1\r\n1", 2, 0, "", false,
       "<release com1>", 0, "no call: stopped by signal 2", "no call: stopped by signal 2"},
      {"BeforeTheModemIsReset", nullptr, 15, 0, "", false, "<release com1>", 0,
       "no call: stopped by signal 15", "no call: stopped by signal 15"},
  };
  for (const auto& c : cases) {
    if (c.config != nullptr) write_file("chronex.cfg", c.config);
    sim::SimSetup setup;
    setup.stop_signal = c.signal;
    setup.stop_signal_at_us = c.at_us;
    setup.console_input = c.console_input;
    setup.on_line_at_start = c.on_line_at_start;
    const Call got = call(setup);
    std::remove("chronex.cfg");
    int64_t stop_at = -1;
    EXPECT_EQ(after_stop(got, &stop_at), c.done) << c.name;
    EXPECT_EQ(got.status, 128 + c.signal) << c.name;
    EXPECT_EQ(got.summary, std::string("chronex: ") + c.summary + "\n") << c.name;
    EXPECT_EQ(got.insistent_summary, c.insistent) << c.name;
    // The stop is taken the moment it comes, not at the end of a wait.
    EXPECT_EQ(stop_at, c.at_us) << c.name;
    EXPECT_LE(got.end_us - stop_at, c.most_us) << c.name;
  }
}

// A modem that stays on line when DTR drops is brought to command mode by
// the escape, with its guard time, and hung up by ATH, in a few seconds.
TEST_F(WholeCall, AStopSignalHangsUpAModemThatIgnoresDtr) {
  sim::SimSetup setup;
  setup.modem_ignores_dtr = true;
  setup.stop_signal = 2;
  setup.stop_signal_at_us = 15 * kSecond;
  sim::SimPc pc(setup);
  const char* args[] = {"chronex"};
  EXPECT_EQ(run_chronex(pc, 1, args), 130);
  EXPECT_EQ(pc.modem_commands().back(), "ATH");
  EXPECT_FALSE(pc.modem_connected());
  EXPECT_LE(pc.now_us() - 15 * kSecond, 4 * kSecond);
}

// The log line written before the stop is there, whole, after it.
TEST_F(WholeCall, AStopSignalKeepsTheLogLine) {
  write_file("chronex.cfg", "T9,5550142\r\n1ehnsa\r\nm\r\n1\r\n1");
  sim::SimSetup setup;
  setup.stop_signal = 2;
  setup.stop_signal_at_us = 25 * kSecond;
  const Call c = call(setup);
  EXPECT_EQ(c.status, 130);
  EXPECT_EQ(read_file("chronex.dif"), "26-12-15 10:03:21     2.95s     3.00s\r\n");
}

}  // namespace
}  // namespace chronex
