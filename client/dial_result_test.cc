// The modem's answer to the dial and the site's own modem command, on the
// simulated PC: which lines show error correction, what a call shows and
// says with a modem that reports it, and the command's place and answers.
// Whole calls over a pseudo-terminal are tried in tests/modem_setup_test.cc.
#include "client/dial_result.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/chronex.h"
#include "sim/sim_pc.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

TEST(ShowsErrorCorrection, ByTheMarksAndSpeedsModemsReport) {
  const struct {
    const char* line;
    bool shows;
  } cases[] = {
      {"CONNECT", false},
      {"CONNECT 1200", false},
      {"CONNECT 300", false},
      {"CONNECT 1200/NONE", false},
      {"CONNECT 1200/75", false},  // V.23: 1200 bit/s one way, 75 the other
      {"CONNECT 1200/ARQ", true},
      {"CONNECT 1200/REL", true},
      {"CONNECT 1200/LAPM", true},
      {"CONNECT 1200/MNP", true},
      {"CONNECT 1200/MNP5", true},
      {"CONNECT 1200/V42", true},
      {"CONNECT 1200/V42BIS", true},
      {"CONNECT 1200/ARQ/V42BIS", true},
      {"connect 1200/lapm", true},
      {"CONNECT 1200 LAP-M", true},
      {"CONNECT 1200/ALT", true},
      // The same set apart otherwise, or spelt with dots.
      {"CONNECT 1200 LAPM", true},
      {"CONNECT 1200 V42BIS", true},
      {"CONNECT 1200/V.42", true},
      {"CONNECT 1200/V.42BIS", true},
      {"CONNECT 1200 EC", true},
      {"CONNECT 1200 / ARQ", true},
      {"CONNECT 1200/V.44", true},
      {"CONNECT 1200 MNP5", true},
      {"CONNECT 1200 ECHO", false},
      {"CONNECT 1200/NONE/75", false},
      {"CONNECT 2400", true},
      {"CONNECT 33600", true},
      {"CONNECT 115200", true},
      {"CARRIER 1200", false},
      {"CARRIER 28800", true},
      {"PROTOCOL: LAP-M", true},
      {"PROTOCOL: ALT", true},
      {"PROTOCOL: NONE", false},
      {"PROTOCOL:", false},
      {"COMPRESSION: V.42BIS", true},
      {"COMPRESSION: NONE ", false},
      {"+ER: LAPM", true},
      {"+ER: NONE", false},
      {"+DR: V42B", true},
      {"+MCR: V22B", false},
      {"BUSY", false},
      {"NO CARRIER", false},
      {"ALTERNATIVE", false},  // the marks count only on the lines they belong to
  };
  for (const auto& c : cases) EXPECT_EQ(shows_error_correction(c.line), c.shows) << c.line;
}

// A modem on USB: each of its answers reaches the computer in one transfer,
// whole, as the read for it starts. A read that starts afresh keeps only the
// last byte of what came before it, as the 8250 does.
class BurstPc : public sim::SimPc {
 public:
  explicit BurstPc(std::string answer) : SimPc(sim::SimSetup{}), answer_(std::move(answer)) {}

  void serial_begin_read(int /*port*/) override {
    if (!queued_.empty()) queued_.erase(0, queued_.size() - 1);
  }
  bool serial_wait_receive(int /*port*/, SerialStatus* status) override {
    queued_ += std::exchange(answer_, "");
    status->modem = 0xB0;
    status->line = queued_.empty() ? 0 : kLineDataReady;
    return !queued_.empty();
  }
  uint8_t serial_receive(int /*port*/) override {
    const uint8_t byte = static_cast<uint8_t>(queued_.front());
    queued_.erase(0, 1);
    return byte;
  }

 private:
  std::string answer_;
  std::string queued_;
};

TEST(ReadDialResult, TakesAWholeAnswerThatCameAtOnce) {
  const struct {
    const char* answer;
    const char* result;  // as the written reading shows it
    std::vector<std::string> lines;
    const char* unread;  // for the service's first line
  } cases[] = {
      {"\r\nCONNECT 1200/ARQ\r\n", "\r\nCONNECT", {"CONNECT 1200/ARQ"}, " 1200/ARQ\r\n"},
      {"\r\nPROTOCOL: LAP-M\r\n\r\nCOMPRESSION: V.42BIS\r\n\r\nCONNECT 1200\r\n",
       "\r\nCONNECT",
       {"PROTOCOL: LAP-M", "COMPRESSION: V.42BIS", "CONNECT 1200"},
       " 1200\r\n"},
      {"\r\nCARRIER 1200\r\n\r\nNO CARRIER\r\n", "\r\nNO CAR", {"CARRIER 1200"}, ""},
      {"\r\nBUSY\r\n", "\r\nBUSY", {}, ""},
  };
  for (const auto& c : cases) {
    BurstPc pc(c.answer);
    ModemLine modem(pc);
    char answer[30];
    std::vector<std::string> lines;
    ASSERT_GT(read_dial_result(modem, answer, sizeof answer, 40, &lines), 0) << c.answer;
    EXPECT_STREQ(answer, c.result);
    EXPECT_EQ(lines, c.lines) << c.answer;
    EXPECT_EQ(modem.unread, c.unread) << c.answer;
  }
}

constexpr char kWarning[] = "chronex: the modem connected with error correction or compression";

struct Seen {
  std::string console;
  std::string errors;
  int status;
  std::vector<std::string> commands;
};

Seen run(const sim::SimSetup& setup, const std::string& modem_init = "") {
  sim::SimPc pc(setup);
  const char* argv[] = {"chronex"};
  CallExtras extras;
  extras.modem_init = modem_init;
  const int status = run_chronex(pc, 1, argv, extras);
  return {pc.console_output(), pc.console_errors(), status, pc.modem_commands()};
}

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

using DialResultCall = InScratchFolder;

TEST_F(DialResultCall, WarnsOnceWhenTheConnectionShowsErrorCorrection) {
  const struct {
    std::vector<std::string> lines;
    bool warns;
  } cases[] = {
      {{"CONNECT 1200"}, false},
      {{"CONNECT 1200/ARQ"}, true},
      {{"CONNECT 1200/MNP"}, true},  // its "M" ends the service's first shown line
      {{"CONNECT 9600"}, true},
      {{"PROTOCOL: LAP-M", "COMPRESSION: V.42BIS", "CONNECT 1200"}, true},
      {{"CARRIER 1200", "PROTOCOL: NONE", "+DR: NONE", "CONNECT 1200"}, false},
  };
  for (const auto& c : cases) {
    sim::SimSetup setup;
    setup.connect_lines = c.lines;
    const Seen got = run(setup);
    const std::string context = c.lines.front() + " ...";
    // The reports before the result are passed over: the call goes on.
    EXPECT_NE(got.console.find("\n modem answer= CONNECT\n"), std::string::npos) << context;
    EXPECT_NE(got.console.find("Computer clock set."), std::string::npos) << context;
    EXPECT_EQ(got.status, 0) << context;
    EXPECT_EQ(count(got.errors, kWarning), c.warns ? 1 : 0) << context << got.errors;
  }
}

TEST_F(DialResultCall, TheRestOfTheConnectLineShowsAsTheWrittenReadingShowedIt) {
  // The written reading stopped at the "T" of CONNECT and the first read of
  // the service's lines took in the rest: the console is the plain call's
  // with the rest inserted there, byte for byte, whatever came before.
  const std::string plain = run(sim::SimSetup{}).console;
  const std::string connect = "\n modem answer= CONNECT\n ";
  const size_t rest_at = plain.find(connect) + connect.size();
  ASSERT_NE(rest_at, std::string::npos + connect.size());
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{"CONNECT 1200/ARQ"},
        std::vector<std::string>{"PROTOCOL: LAP-M", "CONNECT 1200/ARQ"}}) {
    sim::SimSetup setup;
    setup.connect_lines = lines;
    std::string expected = plain;
    expected.insert(rest_at, " 1200/ARQ");
    EXPECT_EQ(run(setup).console, expected) << lines.front();
  }
}

TEST_F(DialResultCall, TheSitesCommandGoesBetweenTheInitialisationAndTheDial) {
  sim::SimSetup setup;
  setup.error_correction_hold_us = 200000;
  const Seen plain = run(setup);
  const Seen set = run(setup, "AT&F&K3&R1\\N0%C0");
  EXPECT_EQ(set.commands, (std::vector<std::string>{"ATZ", "AT E1 M1 Q0 V1 ", "AT&F&K3&R1\\N0%C0",
                                                    "ATDT9,5550142", "ATH", "ATZ"}));
  // Its echo holds a "K" and an "R", which are not taken for the answer.
  EXPECT_EQ(set.status, 0);
  // The error correction it turned off is no longer warned of, and the
  // console does not show the command.
  EXPECT_EQ(count(plain.errors, kWarning), 1);
  EXPECT_NE(plain.console.find("\n modem answer= CONNECT\n  1200/ARQ\r\n"), std::string::npos);
  EXPECT_EQ(count(set.errors, kWarning), 0) << set.errors;
  EXPECT_NE(set.console.find("\n modem answer= CONNECT\n \r\n"), std::string::npos);
  EXPECT_EQ(set.console.find("&F"), std::string::npos);
}

TEST_F(DialResultCall, AnErrorAnswerToTheSitesCommandEndsTheRunBeforeTheDial) {
  for (const bool echo : {true, false}) {
    write_file("chronex.cfg", echo ? "T9,5550142\r\n1ehnsn\r\nm\r\n1\r\n1"
                                   : "T9,5550142\r\n1bhnsn\r\nm\r\n1\r\n1");
    sim::SimSetup setup;
    setup.refused_text = "\\N0";
    const Seen got = run(setup, "AT&F\\N0");
    EXPECT_EQ(got.status, 3) << echo;
    EXPECT_EQ(got.commands, (std::vector<std::string>{"ATZ", "AT E1 M1 Q0 V1 ", "AT&F\\N0"}));
    EXPECT_EQ(got.console.substr(got.console.find("\n No response")),
              "\n No response from modem. -3\n")
        << echo;
    EXPECT_EQ(got.errors,
              "Abnormal program termination\r\n"
              "chronex: no call: the modem answered ERROR to CHRONEX_MODEM_INIT=\"AT&F\\N0\"\n");
  }
}

// What the modem made of the site's command is what the summary names: the
// result it gave instead of OK, read to its end; a result as a number after
// V0; and the dial command that goes unechoed after E0, which chronex waits
// for in vain.
TEST_F(DialResultCall, TheSummaryNamesWhatTheSitesCommandDid) {
  const struct {
    const char* command;
    const char* refusal;  // the modem's answer to it, when it refuses it
    std::vector<std::string> commands;
    const char* summary;
  } cases[] = {
      {"AT&F\\N0",
       "NO CARRIER",
       {"ATZ", "AT E1 M1 Q0 V1 ", "AT&F\\N0"},
       "the modem answered NO CARRIER to CHRONEX_MODEM_INIT=\"AT&F\\N0\""},
      {"AT&FV0",
       nullptr,
       {"ATZ", "AT E1 M1 Q0 V1 ", "AT&FV0"},
       "the modem answered \"0\" to CHRONEX_MODEM_INIT=\"AT&FV0\", a result as a number: "
       "chronex needs results in words (V1), which its V0 turns off"},
      {"ATE0",
       nullptr,
       {"ATZ", "AT E1 M1 Q0 V1 ", "ATE0", "ATDT9,5550142"},
       "no echo of the dial command from the modem: CHRONEX_MODEM_INIT=\"ATE0\" turns its echo "
       "off (E0), and chronex reads the echo"},
  };
  for (const auto& c : cases) {
    sim::SimSetup setup;
    if (c.refusal != nullptr) {
      setup.refused_text = c.command;
      setup.refusal = c.refusal;
    }
    const Seen got = run(setup, c.command);
    EXPECT_EQ(got.status, 3) << c.command;
    EXPECT_EQ(got.commands, c.commands) << c.command;
    EXPECT_EQ(got.errors,
              std::string("Abnormal program termination\r\nchronex: no call: ") + c.summary + "\n");
  }
}

TEST_F(DialResultCall, AValueThatIsNoCommandStopsTheRunBeforeItStarts) {
  const Seen got = run(sim::SimSetup{}, "ATZ\rATDT5550199");
  EXPECT_EQ(got.status, kExitBadEnvironment);
  EXPECT_EQ(got.console, "");
  EXPECT_EQ(got.errors.rfind("chronex: no call: CHRONEX_MODEM_INIT=\"ATZ\\x0DATDT5550199\" ", 0),
            0u)
      << got.errors;
  EXPECT_TRUE(got.commands.empty());
}

}  // namespace
}  // namespace chronex
