// Whole calls of the real chronex against zabsim playing a modem of today:
// the site's own modem command (CHRONEX_MODEM_INIT) in its place, refused
// before anything is sent, and answered ERROR; and the warning when the
// connection shows error correction or compression, for each way modems
// report it, and none for a plain CONNECT 1200.
//
// The calls of the warning table mostly wait on the line, so they run side
// by side; together they take about as long as one call.
//
// Safety: chronex gets its own pseudo-terminal for COM1, a missing path for
// COM2, a clock file and a printer-port file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport/processes.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

constexpr char kWarning[] = "chronex: the modem connected with error correction or compression";
constexpr char kInitialisation[] = "ATZ\rAT E1 M1 Q0 V1 \r";

// One call in a scratch folder of its own, against its own zabsim, which
// records what reaches the modem.
class ModemCall {
 public:
  ModemCall(std::vector<std::string> zabsim_options, const std::string& modem_init) {
    zabsim_options.push_back("--record");
    zabsim_options.push_back(record());
    zabsim_ = std::make_unique<Zabsim>(zabsim_options);
    // Tone dialing, echo, 1200 bit/s, no pulses, no clock setting, no log.
    write_file(folder_.file("chronex.cfg"), "T9,5550142\r\n1ehndn\r\nm\r\n1\r\n1");
    write_file(folder_.file("input"), "");
    std::vector<std::string> env = chronex_environment(folder_, zabsim_->slave_path());
    env.push_back("CHRONEX_MODEM_INIT=" + modem_init);
    running_ = start_chronex(folder_.file(""), env, folder_.file("input"));
  }
  Finished finish() { return finish_chronex(running_); }
  // Every byte that reached the modem from chronex.
  std::string received() const { return read_file(record()); }

 private:
  std::string record() const { return folder_.file("record"); }

  ScratchFolder folder_;
  std::unique_ptr<Zabsim> zabsim_;
  Running running_;
};

TEST(ModemSetup, WarnsOfErrorCorrectionOnlyWhenTheConnectionShowsIt) {
  const struct {
    std::vector<std::string> zabsim;
    const char* modem_init;
    bool warns;
  } cases[] = {
      {{"--connect", "CONNECT 1200"}, "", false},
      {{"--connect", "CONNECT 1200/ARQ"}, "", true},
      {{"--connect", "CONNECT 1200/REL"}, "", true},
      {{"--connect", "CONNECT 1200/LAPM"}, "", true},
      {{"--connect", "CONNECT 1200/MNP"}, "", true},
      {{"--connect", "CONNECT 1200/V42"}, "", true},
      {{"--connect", "CONNECT 1200/V42BIS"}, "", true},
      {{"--connect", "PROTOCOL: LAP-M", "--connect", "CONNECT 1200"}, "", true},
      {{"--connect", "PROTOCOL: ALT", "--connect", "CONNECT 1200"}, "", true},
      {{"--connect", "COMPRESSION: V.42BIS", "--connect", "CONNECT 1200"}, "", true},
      {{"--connect", "CONNECT 2400"}, "", true},
      // The error-correcting modem, as it comes and with it turned off.
      {{"--error-correction", "100"}, "", true},
      {{"--error-correction", "100"}, "AT&F\\N0", false},
  };
  std::vector<std::unique_ptr<ModemCall>> calls;
  for (const auto& c : cases) calls.push_back(std::make_unique<ModemCall>(c.zabsim, c.modem_init));
  for (size_t i = 0; i < calls.size(); ++i) {
    const auto& c = cases[i];
    const std::string name = c.zabsim.back() + " " + c.modem_init;
    const Finished run = calls[i]->finish();
    // The call goes on as without the warning.
    EXPECT_EQ(run.status, 0) << name << run.output << run.errors;
    EXPECT_NE(run.output.find("\n modem answer= CONNECT\n"), std::string::npos) << name;
    EXPECT_NE(run.output.find("\n ZAB time     = "), std::string::npos) << name << run.output;
    EXPECT_EQ(run.output.find(kWarning), std::string::npos) << name;
    size_t warnings = 0;
    for (size_t at = run.errors.find(kWarning); at != std::string::npos;
         at = run.errors.find(kWarning, at + 1)) {
      ++warnings;
    }
    EXPECT_EQ(warnings, c.warns ? 1u : 0u) << name << run.errors;
    const std::string command = *c.modem_init != '\0' ? std::string(c.modem_init) + "\r" : "";
    EXPECT_EQ(calls[i]->received().rfind(kInitialisation + command + "ATDT9,5550142\r", 0), 0u)
        << name << calls[i]->received();
  }
}

TEST(ModemSetup, AValueThatIsNoCommandIsRefusedBeforeAnythingIsSent) {
  for (const std::string& value :
       {std::string("AT&F\rATDT5550199"), std::string("&Q0"), "AT" + std::string(59, 'S')}) {
    ModemCall call({}, value);
    const Finished run = call.finish();
    EXPECT_EQ(run.status, 7) << value;
    EXPECT_EQ(run.output, "") << value;
    EXPECT_EQ(run.errors.rfind("chronex: no call: CHRONEX_MODEM_INIT=\"", 0), 0u) << run.errors;
    EXPECT_EQ(call.received(), "") << value;
  }
}

TEST(ModemSetup, AnErrorAnswerEndsTheCallBeforeTheDial) {
  ModemCall call({"--refuse", "\\N0"}, "AT&F\\N0");
  const Finished run = call.finish();
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output.substr(run.output.rfind('\n', run.output.size() - 2)),
            "\n No response from modem. -3\n")
      << run.output;
  EXPECT_EQ(run.errors,
            "Abnormal program termination\r\n"
            "chronex: no call: the modem answered ERROR to CHRONEX_MODEM_INIT=\"AT&F\\N0\"\n");
  EXPECT_EQ(call.received(), std::string(kInitialisation) + "AT&F\\N0\r");
}

// A lower-case "connect 1200" is no result chronex knows, but zabsim's modem
// is on line after it: the call is no connection (status 8), and chronex
// hangs the modem up all the same, by DTR, the escape and ATH.
TEST(ModemSetup, AnAnswerToTheDialItDoesNotKnowIsHungUp) {
  ModemCall call({"--connect", "connect 1200"}, "");
  const Finished run = call.finish();
  EXPECT_EQ(run.status, 8) << run.errors;
  EXPECT_NE(run.errors.find(", which is no result chronex knows; hung up in case it connected\n"),
            std::string::npos)
      << run.errors;
  const std::string received = call.received();
  const size_t dial = received.find("ATDT9,5550142\r");
  ASSERT_NE(dial, std::string::npos) << received;
  EXPECT_NE(received.find("+++ATH\r", dial), std::string::npos) << received;
}

}  // namespace
}  // namespace chronex
