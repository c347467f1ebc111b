// The samples of whole calls on the simulated PC, in virtual time: which
// lines give one, their seconds and arrival times, and what keeps them back.
//
// The service's clock starts at 17:02:57 UTC; the modem connects about ten
// seconds in, the first line of the display phase ends with the time code of
// 17:03:09, and each later line names the next second. Every on-time
// character arrives exactly on the second it names, by the service's clock;
// the system clock here runs a quarter of a second behind it, so each sample
// arrives at .750000 of the second before.
#include "client/refclock_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "client/chronex.h"
#include "common/time_units.h"
#include "sim/sim_pc.h"
#include "testsupport/scratch_folder.h"

namespace chronex {
namespace {

// Tone dialing, COM1, echoing modem, 1200 bit/s, no pulses, clocks not set
// ("d"), no log; US Mountain time.
constexpr char kFeedingConfig[] = "T9,5550142\r\n1ehndn\r\nm\r\n1\r\n1";
constexpr char kSettingConfig[] = "T9,5550142\r\n1ehnsn\r\nm\r\n1\r\n1";
constexpr char k300Config[] = "T9,5550142\r\n1elndn\r\nm\r\n1\r\n1";

// 17:03:00 UTC on the call's day, in seconds since 1970.
const int64_t k170300 = sim::to_micros({2026, 12, 15, 17, 3, 0, 0}) / kMicrosPerSecond;

sim::SimSetup feeding_setup() {
  sim::SimSetup setup;
  setup.refclock = true;
  setup.system_clock_ahead_us = -250'000;
  return setup;
}

struct FedCall {
  std::string console;
  std::string errors;
  int status;
  std::vector<std::string> events;
  std::vector<std::pair<int64_t, int64_t>> samples;  // UTC second, arrival ns
  std::string returned;                              // what reached the service
};

FedCall run(const sim::SimSetup& setup) {
  sim::SimPc pc(setup);
  const char* argv[] = {"chronex"};
  const int status = run_chronex(pc, 1, argv);
  std::vector<std::string> events;
  for (const sim::Event& e : pc.events()) events.push_back(e.what);
  std::vector<std::pair<int64_t, int64_t>> samples;
  for (const ClockSample& s : pc.samples()) samples.emplace_back(s.utc_second, s.arrival_ns);
  return {pc.console_output(), pc.console_errors(), status, events, samples, pc.service_received()};
}

// The samples of the seconds 17:03:first to 17:03:last, each arriving
// 0.25 s early by the system clock.
std::vector<std::pair<int64_t, int64_t>> samples_of(std::vector<int> seconds) {
  std::vector<std::pair<int64_t, int64_t>> samples;
  for (const int s : seconds) {
    samples.emplace_back(k170300 + s, (k170300 + s) * kNanosPerSecond - 250'000'000);
  }
  return samples;
}

// The same, each arriving `late_us` later than that.
std::vector<std::pair<int64_t, int64_t>> samples_of(std::vector<int> seconds, int64_t late_us) {
  std::vector<std::pair<int64_t, int64_t>> samples = samples_of(std::move(seconds));
  for (auto& sample : samples) sample.second += late_us * kNanosPerMicro;
  return samples;
}

std::vector<int> range(int first, int last) {
  std::vector<int> seconds;
  for (int s = first; s <= last; ++s) seconds.push_back(s);
  return seconds;
}

std::vector<std::string> sample_events(const std::vector<std::string>& events) {
  std::vector<std::string> found;
  for (const std::string& e : events) {
    if (e.rfind("sample ", 0) == 0) found.push_back(e);
  }
  return found;
}

using Samples = InScratchFolder;

TEST_F(Samples, EveryLineWithAUsableTimeCodeGivesOneAfterItsEcho) {
  write_file("chronex.cfg", kFeedingConfig);
  const FedCall fed = run(feeding_setup());
  EXPECT_EQ(fed.status, 0);
  EXPECT_EQ(fed.errors,
            "chronex: call of 35 s: 15 lines, 14 samples to sim:feed, clocks not set (d), "
            "no log\n");
  // 17:03:09 has no line before it to follow; from 17:03:10 on every line
  // of the display phase counts, then the log, setting and comparison lines.
  EXPECT_EQ(fed.samples, samples_of(range(10, 23)));

  // The arrival is the on-time character's, and the sample goes out after
  // its echo.
  const auto at =
      std::find(fed.events.begin(), fed.events.end(), "sample 17:03:10 at 17:03:09.750000");
  ASSERT_NE(at, fed.events.end());
  EXPECT_EQ(*(at - 1), "send 23");
  EXPECT_EQ(*(at - 2), "recv 23");

  // Without a feed the call is the same to the byte.
  sim::SimSetup unfed = feeding_setup();
  unfed.refclock = false;
  const FedCall plain = run(unfed);
  EXPECT_EQ(fed.console, plain.console);
  EXPECT_EQ(plain.samples.size(), 0u);
  EXPECT_TRUE(sample_events(plain.events).empty());
}

// Through a telephone line of 60 ms each way, in virtual time, where the
// service's round trip is exactly the line's: samples come from the lines
// the service has measured, on their second; a service that never measures
// feeds chrony 60 ms late from its ninth line on, and says so once.
TEST_F(Samples, ThroughATelephoneLineTheMeasuredLinesGiveThem) {
  write_file("chronex.cfg", kFeedingConfig);
  const char kUnmeasured[] =
      "chronex: the service marks none of its lines as measured (\"#\"): its samples are late "
      "by the telephone line's one-way delay, and show the clock that much fast. Measure it "
      "once against a good NTP server (the clock kept right, the samples' offset in chrony's "
      "refclocks log) and give it to chrony, positive, as the offset on the refclock line: "
      "\"offset 0.060\" for 60 ms.\n";
  const struct {
    const char* what;
    int64_t back_us;  // the delay back; out, 60 ms
    int round_trips;
    std::vector<int> seconds;
    int64_t late_us;
    bool unmeasured_said;
  } cases[] = {
      {"measured at once: the first line alone is late", 60'000, 1, range(10, 23), 0, false},
      {"measured after four round trips: 17:03:09 to 12 late", 60'000, 4, range(13, 23), 0, false},
      // Half the difference of the two ways stays, and neither end sees it.
      {"80 ms back: 10 ms early", 80'000, 1, range(10, 23), -10'000, false},
      {"never measured: eight lines held back", 60'000, 0, range(17, 23), 60'000, true},
  };
  for (const auto& c : cases) {
    sim::SimSetup setup = feeding_setup();
    setup.line_delay_us = 60'000;
    setup.line_delay_back_us = c.back_us;
    setup.service_round_trips = c.round_trips;
    const FedCall fed = run(setup);
    EXPECT_EQ(fed.samples, samples_of(c.seconds, c.late_us)) << c.what;
    EXPECT_EQ(fed.status, 0) << c.what;
    EXPECT_EQ(fed.errors.find(kUnmeasured) != std::string::npos, c.unmeasured_said)
        << c.what << ": " << fed.errors;
    EXPECT_EQ(fed.errors.find(kUnmeasured), fed.errors.rfind(kUnmeasured)) << c.what;
  }
}

TEST_F(Samples, AGarbledLineAndTheLineAfterItGiveNone) {
  write_file("chronex.cfg", kFeedingConfig);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"26-12-15 17:03:14", "26-13-15 17:03:14"},  // month 13
      {"26-12-15 17:03:14", "26-12-15 17:03:41"},  // not the next second
      {"26-12-15 17:03:14", "26-12-15 17:O3:14"},  // no time code left
  };
  for (const auto& [from, to] : cases) {
    sim::SimSetup setup = feeding_setup();
    setup.rewrite_line = [from = from, to = to](int, std::string line) {
      const size_t at = line.find(from);
      return at == std::string::npos ? line : line.replace(at, from.size(), to);
    };
    std::vector<int> seconds = range(10, 23);
    seconds.erase(
        std::remove_if(seconds.begin(), seconds.end(), [](int s) { return s == 14 || s == 15; }),
        seconds.end());
    EXPECT_EQ(run(setup).samples, samples_of(seconds)) << to;
  }
}

// A feed that this call could give nothing is refused before anything is
// locked, set up or dialed, and the message says what to change.
TEST_F(Samples, ACallThatCannotFeedIsRefusedBeforeDialing) {
  const struct {
    const char* config;
    const char* why;
  } cases[] = {
      {kSettingConfig,
       "this call sets the computer clock itself, and the clock cannot have two masters: "
       "answer d to chroncfg's question on setting the clocks (d in column 5 of line 2 of "
       "chronex.cfg), or unset CHRONEX_REFCLOCK"},
      {k300Config,
       "at 300 bit/s the time code has no date, so the call could give it no sample: answer "
       "1200 bit/s to chroncfg's question on the speed (h in column 3 of line 2 of "
       "chronex.cfg), or unset CHRONEX_REFCLOCK"},
  };
  for (const auto& c : cases) {
    write_file("chronex.cfg", c.config);
    const FedCall fed = run(feeding_setup());
    EXPECT_EQ(fed.status, kExitBadEnvironment) << c.why;
    EXPECT_TRUE(fed.events.empty()) << c.why << ": " << fed.events.front();
    EXPECT_EQ(fed.errors, std::string("chronex: no call: CHRONEX_REFCLOCK=sim:feed is set, but ") +
                              c.why + "; nothing dialed\n");
    EXPECT_EQ(fed.console.find("modem"), std::string::npos) << fed.console;
  }
}

// Held up for half a second just before the on-time character of 17:03:14
// (due at 17 s of virtual time): that line is read late, and the next one
// too short a step after it; neither gives a sample, the later ones do. The
// late line's on-time character does not go back to the service; the next
// one's, read as it came, does.
TEST_F(Samples, ALineReadLateAndTheLineAfterItGiveNone) {
  write_file("chronex.cfg", kFeedingConfig);
  sim::SimSetup setup = feeding_setup();
  setup.stall_at_us = 16'995'000;
  setup.stall_us = 505'000;
  const FedCall fed = run(setup);
  std::vector<int> seconds = range(10, 23);
  seconds.erase(
      std::remove_if(seconds.begin(), seconds.end(), [](int s) { return s == 14 || s == 15; }),
      seconds.end());
  EXPECT_EQ(fed.samples, samples_of(seconds));
  EXPECT_EQ(fed.status, 0);
  // 17:03:09 "*", then "#" for 17:03:10 to 13 and 15 to 23, then the hang-up.
  EXPECT_EQ(fed.returned, "*" + std::string(4 + 9, '#') + "%+++");
  EXPECT_EQ(run(feeding_setup()).returned, "*" + std::string(14, '#') + "%+++");
}

// Every sample is still offered, so a daemon that comes up mid-call gets the
// rest; a call that fed nothing at all did not do what it was asked.
TEST_F(Samples, AFeedThatFailsIsReportedOnceAndACallThatFedNothingFails) {
  write_file("chronex.cfg", kFeedingConfig);
  sim::SimSetup setup = feeding_setup();
  setup.refclock_failure = "sock:/run/chrony/chronex.sock: Connection refused";
  const FedCall failing = run(setup);
  EXPECT_EQ(failing.errors,
            "chronex: a sample for the reference clock could not be sent "
            "(sock:/run/chrony/chronex.sock: Connection refused); the call goes on without "
            "it.\n"
            "chronex: not one sample reached the reference clock sim:feed in this call\n"
            "chronex: call of 35 s: 15 lines, 0 samples to sim:feed (14 lost), clocks not set "
            "(d), no log\n");
  EXPECT_EQ(sample_events(failing.events).size(), 14u);
  EXPECT_EQ(failing.status, kExitNoTimeCode);
  const FedCall working = run(feeding_setup());
  EXPECT_EQ(failing.console, working.console);

  // Lines without a usable time code give no sample either.
  sim::SimSetup garbled = feeding_setup();
  garbled.rewrite_line = [](int, std::string line) { return line.replace(2, 1, "?"); };
  const FedCall unusable = run(garbled);
  EXPECT_TRUE(unusable.samples.empty());
  EXPECT_EQ(unusable.status, kExitNoTimeCode);
  EXPECT_NE(unusable.errors.find("chronex: not one sample reached the reference clock sim:feed"),
            std::string::npos)
      << unusable.errors;
}

}  // namespace
}  // namespace chronex
