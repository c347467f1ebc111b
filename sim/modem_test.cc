// The simulated modem on its own, driven as a serial port would drive it:
// echo, answers, dialing, the escape to command mode, a silent modem and a
// lost carrier.
#include "sim/modem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace chronex::sim {
namespace {

constexpr int64_t kByteUs = 8333;  // at 1200 bit/s
constexpr int64_t kSecond = kMicrosPerSecond;

// Drives a modem the way a serial port would, collecting what it sends to
// the computer.
class ModemLine {
 public:
  explicit ModemLine(SimSetup setup) : setup_(std::move(setup)), modem_(setup_) {}

  void run_to(int64_t until_us) {
    for (int64_t next = modem_.next_event_us(); next <= until_us; next = modem_.next_event_us()) {
      modem_.advance_to(next);
      while (modem_.next_output_us() <= next) {
        output_ += static_cast<char>(modem_.take_output());
        arrivals_.push_back(next);
        last_output_us_ = next;
      }
    }
    modem_.advance_to(until_us);
    now_ = until_us;
  }

  // The computer types `text` from now on, one byte time a byte.
  void type(const std::string& text) {
    for (const char c : text) {
      run_to(now_ + kByteUs);
      modem_.receive(static_cast<uint8_t>(c), now_);
    }
  }

  // Everything the modem sent since the last call.
  std::string take() { return std::exchange(output_, ""); }

  Modem& modem() { return modem_; }
  int64_t now() const { return now_; }
  int64_t last_output_us() const { return last_output_us_; }
  // When each byte sent so far had fully arrived, in order.
  const std::vector<int64_t>& arrivals() const { return arrivals_; }

 private:
  SimSetup setup_;
  Modem modem_;
  std::string output_;
  std::vector<int64_t> arrivals_;
  int64_t now_ = 0;
  int64_t last_output_us_ = 0;
};

TEST(ModemTest, EchoesAndAnswersCommands) {
  struct Case {
    const char* command;
    const char* answer;
  };
  const Case cases[] = {
      {"ATZ\r", "ATZ\r\r\nOK\r\n"},
      {"AT E1 M1 Q0 V1 \r", "AT E1 M1 Q0 V1 \r\r\nOK\r\n"},
      {"ath\r", "ath\r\r\nOK\r\n"},
      {"AT&F&C1&D2\\N0%C0\r", "AT&F&C1&D2\\N0%C0\r\r\nOK\r\n"},
      {"ATS7=60S0?X4&K0\r", "ATS7=60S0?X4&K0\r\r\nOK\r\n"},
      {"AT+MS=V22B,0;&Q0\r", "AT+MS=V22B,0;&Q0\r\r\nOK\r\n"},
      {"ATU\r", "ATU\r\r\nERROR\r\n"},
      {"AT&Y0\r", "AT&Y0\r\r\nERROR\r\n"},
      {"AT&\r", "AT&\r\r\nERROR\r\n"},
      {"ATE0\r", "ATE0\r\r\nOK\r\n"},  // echo goes off after this command
      {"%+\r", "%+\r"},                // no "AT": echoed, but no command
  };
  for (const Case& c : cases) {
    ModemLine line{SimSetup{}};
    line.type(c.command);
    line.run_to(line.now() + kSecond);
    EXPECT_EQ(line.take(), c.answer) << c.command;
  }
}

TEST(ModemTest, RecordsCommandsWithoutTheirReturn) {
  ModemLine line{SimSetup{}};
  line.type("ATZ\rxyATE0\r\r");
  line.run_to(line.now() + kSecond);
  EXPECT_EQ(line.modem().commands(), (std::vector<std::string>{"ATZ", "ATE0"}));
}

TEST(ModemTest, EchoOffUntilReset) {
  ModemLine line{SimSetup{}};
  line.type("ATE0\r");
  line.run_to(line.now() + kSecond);
  line.take();
  line.type("ATM1\r");
  line.run_to(line.now() + kSecond);
  EXPECT_EQ(line.take(), "\r\nOK\r\n");
  line.type("ATZ\r");
  line.run_to(line.now() + kSecond);
  EXPECT_EQ(line.take(), "\r\nOK\r\n");
  line.type("AT\r");
  line.run_to(line.now() + kSecond);
  EXPECT_EQ(line.take(), "AT\r\r\nOK\r\n");
}

TEST(ModemTest, EchoFollowsEachByteOneByteTimeLater) {
  ModemLine line{SimSetup{}};
  line.type("A");
  const int64_t received = line.now();
  line.run_to(received + kByteUs - 1);
  EXPECT_EQ(line.take(), "");
  line.run_to(received + kByteUs);
  EXPECT_EQ(line.take(), "A");
}

TEST(ModemTest, DialAnswersAfterEightSeconds) {
  struct Case {
    DialResult result;
    const char* answer;
    uint8_t status_after;
  };
  const Case cases[] = {
      {DialResult::kConnect, "\r\nCONNECT\r\n", 0xB0},
      {DialResult::kBusy, "\r\nBUSY\r\n", 0x30},
      {DialResult::kNoCarrier, "\r\nNO CARRIER\r\n", 0x30},
      {DialResult::kNoDialtone, "\r\nNO DIALTONE\r\n", 0x30},
      {DialResult::kNoAnswer, "\r\nNO ANSWER\r\n", 0x30},
      {DialResult::kError, "\r\nERROR\r\n", 0x30},
      {DialResult::kNone, "", 0x30},
  };
  for (const Case& c : cases) {
    SimSetup setup;
    setup.dial_result = c.result;
    setup.service_stops_after_lines = 0;  // keep the service out of this
    ModemLine line{setup};
    line.type("ATDT9,5550142\r");
    const int64_t dialled = line.now();
    line.run_to(dialled + 8 * kSecond - 1);
    EXPECT_EQ(line.take(), "ATDT9,5550142\r") << c.answer;
    EXPECT_EQ(line.modem().status(), 0x30);
    line.run_to(dialled + 9 * kSecond);
    EXPECT_EQ(line.take(), c.answer);
    EXPECT_EQ(line.modem().status(), c.status_after) << c.answer;
  }
}

TEST(ModemTest, RefusesACommandLineThatHoldsTheSetupsText) {
  SimSetup setup;
  setup.refused_text = "\\N0";
  ModemLine line{setup};
  line.type("AT\\N0\rAT&F\\N0%C0\rAT&F\\N3\r");
  line.run_to(line.now() + kSecond);
  EXPECT_EQ(line.take(), "AT\\N0\r\r\nERROR\r\nAT&F\\N0%C0\r\r\nERROR\r\nAT&F\\N3\r\r\nOK\r\n");
}

// What the modem answers a dial that connects, after the commands before it.
std::string connect_answer(const SimSetup& setup, const std::string& commands) {
  ModemLine line{setup};
  line.type(commands + "ATDT5550142\r");
  line.run_to(line.now() + 9 * kSecond);
  const std::string all = line.take();
  return all.substr(all.rfind("5550142\r") + 8);
}

TEST(ModemTest, ConnectLineShowsErrorCorrectionUntilACommandTurnsItOff) {
  SimSetup plain;
  plain.service_stops_after_lines = 0;
  SimSetup correcting = plain;
  correcting.error_correction_hold_us = 100000;
  SimSetup reporting = correcting;
  reporting.connect_lines = {"PROTOCOL: LAP-M", "CONNECT 1200/LAPM"};
  const struct {
    const SimSetup& setup;
    const char* commands;
    const char* answer;
  } cases[] = {
      {plain, "", "\r\nCONNECT\r\n"},
      {plain, "AT\\N3\r", "\r\nCONNECT\r\n"},  // a plain modem stays plain
      {correcting, "", "\r\nCONNECT 1200/ARQ\r\n"},
      {correcting, "AT\\N0\r", "\r\nCONNECT\r\n"},
      {correcting, "AT&Q0\r", "\r\nCONNECT\r\n"},
      {correcting, "AT&M0\r", "\r\nCONNECT\r\n"},
      {correcting, "AT&M0\rAT&M4\r", "\r\nCONNECT 1200/ARQ\r\n"},
      {correcting, "AT\\N0\rATZ\r", "\r\nCONNECT 1200/ARQ\r\n"},
      {correcting, "AT\\N0&F\r", "\r\nCONNECT 1200/ARQ\r\n"},
      {correcting, "AT%C0\r", "\r\nCONNECT 1200/ARQ\r\n"},  // compression only
      {reporting, "", "\r\nPROTOCOL: LAP-M\r\n\r\nCONNECT 1200/LAPM\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(connect_answer(c.setup, c.commands), c.answer) << c.commands;
  }
}

// The service's bytes as they reach the computer over ten seconds of a call,
// with the times they had fully arrived.
ModemLine ten_seconds_on_line(int64_t hold_us, SimSetup setup = {}) {
  setup.on_line_at_start = true;
  setup.error_correction_hold_us = hold_us;
  ModemLine line{setup};
  line.run_to(10 * kSecond);
  return line;
}

// How much later each byte of `late` arrived than the same byte of `early`;
// the bytes must be the same, in the same order, as far as both went.
// `late_text` gets the bytes of `late`.
std::vector<int64_t> delays_of(ModemLine& early, ModemLine& late, std::string* late_text_out) {
  const std::string early_text = early.take();
  const std::string late_text = late.take();
  *late_text_out = late_text;
  EXPECT_GT(late_text.size(), early_text.size() - 60);
  EXPECT_EQ(late_text, early_text.substr(0, late_text.size()));
  std::vector<int64_t> delays;
  for (size_t i = 0; i < late_text.size(); ++i) {
    delays.push_back(late.arrivals()[i] - early.arrivals()[i]);
    if (i > 0) {
      EXPECT_GE(late.arrivals()[i] - late.arrivals()[i - 1], kByteUs) << i;
    }
  }
  return delays;
}

TEST(ModemTest, ErrorCorrectionHoldsTheServicesBytesInBlocks) {
  constexpr int64_t kHoldUs = 150000;
  ModemLine plain = ten_seconds_on_line(0);
  ModemLine held = ten_seconds_on_line(kHoldUs);
  const std::string plain_text = plain.take();
  const std::string held_text = held.take();
  // The same bytes, in the same order; the held ones may still be on their
  // way at the end.
  ASSERT_GT(held_text.size(), plain_text.size() - 30);
  EXPECT_EQ(held_text, plain_text.substr(0, held_text.size()));
  std::set<int64_t> on_time_delays;
  for (size_t i = 0; i < held_text.size(); ++i) {
    const int64_t delay = held.arrivals()[i] - plain.arrivals()[i];
    EXPECT_GE(delay, 0) << i;
    EXPECT_LE(delay, kHoldUs) << i;
    if (i > 0) {
      EXPECT_GE(held.arrivals()[i] - held.arrivals()[i - 1], kByteUs) << i;
    }
    if (held_text[i] == '*') on_time_delays.insert(delay);
  }
  // Late by an amount that changes from line to line.
  EXPECT_GE(on_time_delays.size(), 3u);
}

TEST(ModemTest, StatusShowsTheSignalsOfTheSetup) {
  struct Case {
    bool cts, dsr;
    uint8_t status;
  };
  for (const Case& c : {Case{true, true, 0x30}, Case{false, true, 0x20}, Case{true, false, 0x10},
                        Case{false, false, 0x00}}) {
    SimSetup setup;
    setup.cts = c.cts;
    setup.dsr = c.dsr;
    EXPECT_EQ(Modem(setup).status(), c.status);
  }
}

TEST(ModemTest, SilentModemAnswersNothingButHearsCommands) {
  SimSetup setup;
  setup.modem_silent = true;
  ModemLine line{setup};
  line.type("ATZ\rATDT5550142\r");
  line.run_to(line.now() + 20 * kSecond);
  EXPECT_EQ(line.take(), "");
  EXPECT_EQ(line.modem().status(), 0x30);
  EXPECT_EQ(line.modem().commands(), (std::vector<std::string>{"ATZ", "ATDT5550142"}));
}

// A modem on line with a service that has been told to keep quiet, so only
// the modem's own answers come back.
ModemLine quiet_call() {
  SimSetup setup;
  setup.on_line_at_start = true;
  setup.service_stops_after_lines = 0;
  return ModemLine{setup};
}

TEST(ModemTest, EscapeReturnsToCommandModeWithTheCallUp) {
  ModemLine line = quiet_call();
  line.run_to(2 * kSecond);
  line.type("+");
  line.run_to(line.now() + kSecond);
  line.type("+");
  line.run_to(line.now() + 1'400'000);
  line.type("+");
  const int64_t third = line.now();
  line.run_to(third + kSecond - 1);
  EXPECT_EQ(line.take(), "");
  line.run_to(third + 2 * kSecond);
  EXPECT_EQ(line.take(), "\r\nOK\r\n");
  EXPECT_EQ(line.modem().status(), 0xB0);
  EXPECT_EQ(line.modem().service().received(), "+++");

  line.type("ATH\r");
  line.run_to(line.now() + kSecond);
  EXPECT_EQ(line.take(), "ATH\r\r\nOK\r\n");
  EXPECT_EQ(line.modem().status(), 0x30);
}

TEST(ModemTest, EscapeNeedsItsGuardTimesAndGaps) {
  struct Case {
    const char* name;
    int64_t silence_before;  // from the last other byte to the first "+"
    int64_t gap;             // between the "+"s
    bool byte_after;         // another byte within a second of the third "+"
  };
  const Case cases[] = {
      {"too soon after data", 900'000, 500'000, false},
      {"gap too long", 2 * kSecond, 1'600'000, false},
      {"byte after the third", 2 * kSecond, 500'000, true},
  };
  for (const Case& c : cases) {
    ModemLine line = quiet_call();
    line.type("x");
    line.run_to(line.now() + c.silence_before - kByteUs);
    for (int i = 0; i < 3; ++i) {
      if (i > 0) line.run_to(line.now() + c.gap - kByteUs);
      line.type("+");
    }
    if (c.byte_after) line.type("y");
    line.run_to(line.now() + 3 * kSecond);
    EXPECT_EQ(line.take(), "") << c.name;
    EXPECT_EQ(line.modem().status(), 0xB0) << c.name;
  }
}

TEST(ModemTest, CarrierLossDropsEverySignalAfterItsLine) {
  SimSetup setup;
  setup.on_line_at_start = true;
  setup.carrier_lost_after_lines = 4;  // three text lines and one time code
  ModemLine line{setup};
  line.run_to(10 * kSecond);
  const std::string got = line.take();
  const std::string tail = "UTC *\r\nNO CARRIER\r\n";
  ASSERT_GE(got.size(), tail.size());
  EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
  EXPECT_EQ(line.modem().status(), 0x00);
  // Nothing more comes, and the modem no longer listens.
  line.type("ATZ\r");
  line.run_to(line.now() + 5 * kSecond);
  EXPECT_EQ(line.take(), "");
  EXPECT_TRUE(line.modem().commands().empty());
}

TEST(ModemTest, ServiceStopsWithTheCarrierUp) {
  SimSetup setup;
  setup.on_line_at_start = true;
  setup.service_stops_after_lines = 5;
  ModemLine line{setup};
  line.run_to(10 * kSecond);
  const int64_t last = line.last_output_us();
  line.run_to(30 * kSecond);
  EXPECT_EQ(line.last_output_us(), last);
  EXPECT_EQ(line.modem().status(), 0xB0);
}

// The line's delay out, its jitter and an error-correcting modem's hold add
// up; a seed gives the same draws again. The service does not measure here,
// so that only the line moves the bytes.
TEST(ModemTest, TheLinesDelayAndJitterComeBeforeTheModemsHold) {
  SimSetup unmeasured;
  unmeasured.service_round_trips = 0;
  const struct {
    int64_t delay_us, jitter_us, hold_us;
    uint32_t seed;
  } cases[] = {
      {60000, 0, 0, 1}, {60000, 20000, 0, 1}, {60000, 20000, 0, 2}, {140000, 20000, 100000, 1}};
  std::vector<std::vector<int64_t>> on_time_delays;
  for (const auto& c : cases) {
    SimSetup setup = unmeasured;
    setup.line_delay_us = c.delay_us;
    setup.line_jitter_us = c.jitter_us;
    setup.line_seed = c.seed;
    ModemLine plain = ten_seconds_on_line(0, unmeasured);
    ModemLine delayed = ten_seconds_on_line(c.hold_us, setup);
    std::string text;
    const std::vector<int64_t> delays = delays_of(plain, delayed, &text);
    std::vector<int64_t> on_time;
    for (size_t i = 0; i < delays.size(); ++i) {
      EXPECT_GE(delays[i], c.delay_us) << i;
      EXPECT_LE(delays[i], c.delay_us + c.jitter_us + c.hold_us) << i;
      if (text[i] == '*') on_time.push_back(delays[i]);
    }
    ASSERT_GE(on_time.size(), 6u);
    const std::set<int64_t> distinct(on_time.begin(), on_time.end());
    EXPECT_EQ(distinct.size() > 2, c.jitter_us > 0) << c.delay_us << " " << c.jitter_us;
    on_time_delays.push_back(on_time);
  }
  // Another seed, other draws.
  EXPECT_NE(on_time_delays[1], on_time_delays[2]);
}

TEST(ModemTest, BytesFromTheComputerReachTheServiceLateByTheDelayBack) {
  SimSetup setup;
  setup.on_line_at_start = true;
  setup.line_delay_us = 60000;
  setup.line_delay_back_us = 40000;
  setup.line_jitter_us = 5000;
  ModemLine line{setup};
  line.run_to(kSecond);
  line.type("abc");
  const int64_t typed = line.now();
  line.run_to(typed + 40000 - 3 * kByteUs - 1);
  EXPECT_EQ(line.modem().service().received(), "");
  line.run_to(typed + 45000);
  EXPECT_EQ(line.modem().service().received(), "abc");
  // Bytes under way are lost when the call ends.
  line.type("d");
  line.modem().dtr_dropped();
  line.run_to(line.now() + kSecond);
  EXPECT_EQ(line.modem().service().received(), "abc");
}

}  // namespace
}  // namespace chronex::sim
