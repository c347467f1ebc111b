// Dialing and hanging up on the simulated PC: which dial modes need CTS and
// DSR, and the hang-up sequence with its pauses. Whole calls through the
// modem are tried in chronex_test.cc.
#include "client/dialing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/console_output.h"
#include "common/time_units.h"
#include "sim/sim_pc.h"

namespace chronex {
namespace {

void set_dial_text(Configuration& config, const char* text) {
  std::snprintf(config.dialcmd.data(), kDialCommandSize, "ATD%s\r", text);
}

// What predial_check did on a PC of `setup` with the dial text `dial_text`:
// the status it ended the run with (-1: it let the dial go on), what it
// printed and the summary's reason.
struct Checked {
  int status = -1;
  std::string output;
  std::string why;
};

Checked predial_check_on(const sim::SimSetup& setup, const char* dial_text) {
  sim::SimPc pc(setup);
  ModemLine line(pc);
  Configuration config;
  set_dial_text(config, dial_text);
  CallProgress progress;
  RunState run(config);
  Outcome outcome;
  Checked checked;
  try {
    predial_check(line, pc, config, progress, run, outcome);
  } catch (const ProgramEnd& end) {
    checked.status = end.status;
  }
  checked.output = pc.console_output();
  checked.why = outcome.why;
  return checked;
}

TEST(PredialCheck, OnlyToneAndPulseDialingNeedTheModemSignals) {
  const struct {
    const char* dial_text;
    bool checked;
  } cases[] = {
      {"T5550142", true},   {"t5550142", true},  {"P5550142", true},
      {"p5550142", true},   {"Manual", false},   {"m", false},
      {"9,5550142", false}, {"W5550142", false}, {"", false},
  };
  for (const auto& c : cases) {
    sim::SimSetup setup;
    setup.cts = false;
    const Checked checked = predial_check_on(setup, c.dial_text);
    EXPECT_EQ(checked.status, c.checked ? kExitNoModemSignals : -1) << c.dial_text;
    EXPECT_EQ(checked.output,
              c.checked ? "\nCannot dial because modem does not show clear to send (CTS)." : "")
        << c.dial_text;
  }
}

// A device that could not be set up shows no signal at all: the refusal on
// standard output is the written one, and the summary's reason is the
// device's fault, not a modem without CTS.
TEST(PredialCheck, ADeviceThatCannotBeSetUpIsTheReason) {
  for (const char* fault : {"", "cannot open the serial device /dev/ttyS9: No such device"}) {
    sim::SimSetup setup;
    setup.cts = false;
    setup.serial_fault = fault;
    const Checked checked = predial_check_on(setup, "T5550142");
    EXPECT_EQ(checked.status, kExitNoModemSignals);
    EXPECT_EQ(checked.output, "\nCannot dial because modem does not show clear to send (CTS).");
    EXPECT_EQ(checked.why,
              *fault != '\0' ? fault : "the modem shows no CTS; is it on, and its cable in?");
  }
}

// What the client sent, each with its virtual time.
struct Sent {
  int64_t at_us;
  std::string bytes;
};

std::vector<Sent> sent(const sim::SimPc& pc) {
  std::vector<Sent> all;
  for (const sim::Event& e : pc.events()) {
    if (e.what.rfind("send ", 0) != 0) continue;
    const char byte = static_cast<char>(std::stoi(e.what.substr(5), nullptr, 16));
    all.push_back({e.at_us, std::string(1, byte)});
  }
  return all;
}

TEST(HangUp, TellsTheServiceThenEscapesHangsUpAndResetsTheModem) {
  sim::SimSetup setup;
  setup.on_line_at_start = true;
  sim::SimPc pc(setup);
  ModemLine line(pc);
  const Configuration config;
  hang_up(line, config);
  const std::vector<Sent> all = sent(pc);
  std::string bytes;
  for (const Sent& s : all) bytes += s.bytes;
  EXPECT_EQ(bytes, "%+++ATH\rATZ\r");
  ASSERT_EQ(all.size(), 12u);
  // About five seconds after the "%", then a second between the "+"s.
  EXPECT_NEAR(all[1].at_us - all[0].at_us, 5 * kMicrosPerSecond, kMicrosPerSecond / 10);
  EXPECT_NEAR(all[2].at_us - all[1].at_us, kMicrosPerSecond, kMicrosPerSecond / 10);
  EXPECT_NEAR(all[3].at_us - all[2].at_us, kMicrosPerSecond, kMicrosPerSecond / 10);
  // The modem's OK after the escape ends that read at once, long before
  // its five wait periods; "ATH" follows a second later.
  EXPECT_LT(all[4].at_us - all[3].at_us, 3 * kMicrosPerSecond);
  EXPECT_EQ(pc.modem_commands(), (std::vector<std::string>{"ATH", "ATZ"}));
  EXPECT_EQ(pc.service_received(), "%+++");
  EXPECT_EQ(pc.console_output(), "");
}

TEST(HangUp, AfterManualDialingOnlyTellsTheService) {
  sim::SimSetup setup;
  setup.on_line_at_start = true;
  sim::SimPc pc(setup);
  ModemLine line(pc);
  Configuration config;
  set_dial_text(config, "Manual Dialing");
  hang_up(line, config);
  EXPECT_EQ(pc.service_received(), "%");
  EXPECT_TRUE(pc.modem_commands().empty());
  EXPECT_NEAR(pc.now_us(), 5 * kMicrosPerSecond, kMicrosPerSecond / 10);
}

}  // namespace
}  // namespace chronex
