// The printer-port probe and pulse on the simulated PC, whose fitted ports
// read their control register back with the three unused high bits set.
#include "client/printer_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/configuration.h"
#include "sim/sim_pc.h"

namespace chronex {
namespace {

std::vector<std::string> events(const sim::SimPc& pc) {
  std::vector<std::string> texts;
  for (const sim::Event& e : pc.events()) texts.push_back(e.what);
  return texts;
}

TEST(PrinterPortProbe, TakesTheFirstControlRegisterThatReadsBackTheStrobe) {
  const char* kNone = "\n printer-port does not respond to pulse.\n pulsing selection disabled.";
  const struct {
    std::vector<uint16_t> ports;
    uint16_t lpadr;
    int lpt1;
    const char* console;
    std::vector<std::string> events;
  } cases[] = {
      {{0x378}, 0x37A, 1, "", {"out 37a 01", "in 37a e1", "out 37a 00"}},
      {{0x3BC, 0x378}, 0x37A, 1, "", {"out 37a 01", "in 37a e1", "out 37a 00"}},
      {{0x3BC}, 0x3BE, 1, "", {"out 37a 01", "in 37a ff", "out 3be 01", "in 3be e1", "out 3be 00"}},
      {{}, 0x37A, 0, kNone, {"out 37a 01", "in 37a ff", "out 3be 01", "in 3be ff"}},
  };
  for (const auto& c : cases) {
    sim::SimSetup setup;
    setup.printer_ports = c.ports;
    sim::SimPc pc(setup);
    const Result<uint16_t> found = probe_printer_port(pc);
    // Without a port that answers, the call keeps the written default.
    EXPECT_EQ(found.ok() ? *found : Configuration().lpadr, c.lpadr) << c.ports.size();
    EXPECT_EQ(found.ok() ? 1 : 0, c.lpt1) << c.ports.size();
    EXPECT_EQ(found.ok() ? "" : found.failure().why, c.console) << c.ports.size();
    EXPECT_EQ(pc.console_output(), "") << "the caller says it";
    EXPECT_EQ(events(pc), c.events) << c.ports.size();
  }
}

TEST(PulseLpt, PullsTheStrobeLowAndLetsItReturn) {
  sim::SimSetup setup;
  setup.printer_ports = {0x3BC};
  sim::SimPc pc(setup);
  pulse_lpt(pc, 0x3BE);
  EXPECT_EQ(events(pc), (std::vector<std::string>{"out 3be 01", "out 3be 00"}));
}

}  // namespace
}  // namespace chronex
