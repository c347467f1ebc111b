// The line to the modem on the simulated PC: where read_line ends a line,
// what it stores, how its wait periods add up and what the serial port keeps
// between reads; send_string against a transmitter that never gets ready.
#include "client/modem_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/time_units.h"
#include "sim/sim_pc.h"

namespace chronex {
namespace {

// A PC on line with the service from the start, which sends `lines` (one
// line each: the three text lines first, then one a second, each ending on
// its whole second) and nothing else.
sim::SimSetup service_sending(std::vector<std::string> lines) {
  sim::SimSetup setup;
  setup.on_line_at_start = true;
  setup.rewrite_line = [lines](int n, std::string) {
    return n < static_cast<int>(lines.size()) ? lines[n] : std::string();
  };
  return setup;
}

struct Read {
  int count;
  std::string stored;  // the characters stored and the closing zero
};

Read read(ModemLine& line, int size, uint8_t end1, uint8_t end2, uint8_t end3, int periods) {
  std::vector<char> buffer(size, '?');
  const int count = read_line(line, buffer.data(), size, end1, end2, end3, periods);
  return {count, count > 0 ? std::string(buffer.data(), count + 1) : ""};
}

TEST(ReadLine, EndsAtItsEndCharactersAndLengthLimits) {
  const std::string k300(300, 'x');
  const struct {
    const char* name;
    std::string sent;
    uint8_t ends[3];
    int size;
    int count;
    std::string stored;
  } cases[] = {
      {"hash", "\r\nab#cd*", {'*', '#', 'M'}, kLineBufferSize, 5, std::string("\r\nab#\0", 6)},
      {"eighth bit kept for the test, cleared when stored",
       "a\xaa"
       "b*",
       {'*', '#', 0x88},
       kLineBufferSize,
       4,
       std::string("a*b*\0", 5)},
      {"0x88 ends a time-code line",
       "ab\x88*",
       {'*', '#', 0x88},
       kLineBufferSize,
       3,
       std::string("ab\x08\0", 4)},
      {"zero byte as an end character",
       std::string("ab\0cd*", 6),
       {'K', 0x00, 0x00},
       kLineBufferSize,
       3,
       std::string("ab\0\0", 4)},
      {"zero byte stored, the line goes on",
       std::string("ab\0cd*", 6),
       {'*', '#', 0x88},
       kLineBufferSize,
       6,
       std::string("ab\0cd*\0", 7)},
      {"280 characters",
       k300 + "*",
       {'*', '#', 'M'},
       kLineBufferSize,
       280,
       std::string(280, 'x') + '\0'},
      {"a smaller buffer bounds the line",
       "\r\n" + std::string(40, 'a') + "*",
       {'*', '#', 'M'},
       30,
       29,
       "\r\n" + std::string(27, 'a') + '\0'},
  };
  for (const auto& c : cases) {
    sim::SimPc pc(service_sending({c.sent}));
    ModemLine line(pc);
    const Read got = read(line, c.size, c.ends[0], c.ends[1], c.ends[2], 3);
    EXPECT_EQ(got.count, c.count) << c.name;
    EXPECT_EQ(got.stored, c.stored) << c.name;
  }
}

TEST(ReadLine, WhatFollowsTheLengthLimitBelongsToTheNextRead) {
  sim::SimPc pc(service_sending({std::string(300, 'x') + "*"}));
  ModemLine line(pc);
  EXPECT_EQ(read(line, kLineBufferSize, '*', '#', 'M', 3).count, 280);
  EXPECT_EQ(read(line, kLineBufferSize, '*', '#', 'M', 3).stored,
            std::string(20, 'x') + "*" + '\0');
}

TEST(ReadLine, ThePortKeepsOnlyTheLastByteBetweenReads) {
  sim::SimPc pc(service_sending({"first*", "second*", "third#"}));
  ModemLine line(pc);
  EXPECT_EQ(read(line, kLineBufferSize, '*', '#', 'M', 3).stored, std::string("first*\0", 7));
  wait_second(line);  // "second*third#" arrives meanwhile
  EXPECT_EQ(read(line, kLineBufferSize, '*', '#', 'M', 3).stored, std::string("#\0", 2));
}

TEST(ReadLine, WaitPeriodsAddUpOverTheWholeRead) {
  // Empty text lines, then one byte a second, at 2 s, 3 s and 4 s. The
  // read starts at about 0.49 s and sits through a wait period before "a";
  // each silence of one second from then on costs one more.
  const std::vector<std::string> lines = {"", "", "", "", "a", "b", "*"};
  for (const int periods : {3, 4}) {
    sim::SimPc pc(service_sending(lines));
    ModemLine line(pc);
    pc.wait_ticks(9);
    const Read got = read(line, kLineBufferSize, '*', '#', 'M', periods);
    if (periods == 3) {
      EXPECT_EQ(got.count, 0);
      EXPECT_EQ(pc.now_us(), 4 * kMicrosPerSecond);
    } else {
      EXPECT_EQ(got.stored, std::string("ab*\0", 4));
    }
  }
}

TEST(ReadLine, SilenceFailsTheReadAfterItsWaitPeriods) {
  sim::SimPc pc(service_sending({}));
  ModemLine line(pc);
  const int64_t start = pc.now_us();
  EXPECT_EQ(read(line, kLineBufferSize, '*', '#', 'M', 6).count, 0);
  EXPECT_EQ(pc.now_us() - start, 6 * kMicrosPerSecond);
}

TEST(ReadLine, AByteFromAModemWithoutSignalsFailsTheRead) {
  // The carrier drops as the second line ends: its "x" arrives with every
  // modem signal gone, and would otherwise have ended the line.
  sim::SimSetup setup = service_sending({"first*", "x"});
  setup.carrier_lost_after_lines = 2;
  sim::SimPc pc(setup);
  ModemLine line(pc);
  EXPECT_EQ(read(line, kLineBufferSize, '*', '#', 'M', 3).count, 6);
  EXPECT_EQ(read(line, kLineBufferSize, 'x', 0x00, 0x00, 3).count, 0);
}

TEST(SendString, AStuckTransmitterCostsOneMessageAndOneLimitPerString) {
  sim::SimSetup setup;
  setup.transmitter_stuck = true;
  sim::SimPc pc(setup);
  ModemLine line(pc);
  send_string(line, "ATZ\r");
  send_string(line, "%");
  EXPECT_EQ(pc.console_output(),
            "\n Write failed. Modem not ready.\n Write failed. Modem not ready.");
  EXPECT_TRUE(pc.events().empty());
  EXPECT_EQ(pc.now_us(), 2 * 1'250'000);
}

TEST(WaitSecond, TwoInARowLastEighteenTicksEach) {
  sim::SimPc pc(sim::SimSetup{});
  ModemLine line(pc);
  wait_second(line);
  wait_second(line);
  EXPECT_NEAR(pc.now_us(), 1'978'022, 1);  // 36 ticks of 1/18.2 s
}

}  // namespace
}  // namespace chronex
