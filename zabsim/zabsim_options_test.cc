/*
 * Checks the zabsim command line by feeding argument lists to the parser and comparing the
 * resulting options, without a pseudo-terminal or a modem. The tests go through the helper
 * parse(), which supplies the program name and splits the Result into options and message.
 * Accepted values are compared in the units the setup stores, mostly microseconds, and refused
 * ones must come with a message. The noise test goes one step further and calls the line rewriter
 * that the parser installed.
 */
#include "zabsim/zabsim_options.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace chronex::sim {
namespace {

// The options `args` give, or the message in `*error`.
bool parse(std::vector<const char*> args, ZabsimOptions* options, std::string* error) {
  // The parser starts reading at index 1, so a program name has to fill index 0. No null pointer
  // is added at the end, because the parser goes by the count alone.
  args.insert(args.begin(), "zabsim");
  Result<ZabsimOptions> parsed = parse_zabsim_options(static_cast<int>(args.size()), args.data());
  if (!parsed.ok()) {
    *error = parsed.failure().why;
    // *options is left as the caller had it; only *error is written.
    return false;
  }
  *options = std::move(parsed).value();
  return true;
}

TEST(ZabsimOptions, ScenariosReachTheSetup) {
  ZabsimOptions options;
  std::string error;
  // The options are given together to show that they do not disturb each other. The parser takes
  // --connect lines beside --busy without objection, as it only stores both.
  ASSERT_TRUE(parse({"--rate",
                     "300",
                     "--start",
                     "1999-12-31 23:59:50",
                     "--busy",
                     "--manual",
                     "--carrier-lost",
                     "7",
                     "--stops",
                     "0",
                     "--record",
                     "/tmp/received",
                     "--error-correction",
                     "250",
                     "--connect",
                     "PROTOCOL: LAP-M",
                     "--connect",
                     "CONNECT 1200",
                     "--refuse",
                     "\\N0",
                     "--leap-second",
                     "2016-12-31"},
                    &options, &error))
      << error;
  EXPECT_EQ(options.fixed_bit_rate, 300);
  EXPECT_TRUE(options.start_given);
  // A reference into `options`, so the checks further down still need that object unchanged.
  const CivilTime& start = options.setup.service_utc_start;
  EXPECT_EQ(start.year, 1999);
  // The first and last years a time code can name.
  for (const char* edge : {"1980-01-01 00:00:00", "2079-12-31 23:59:59"}) {
    // A fresh object for each edge: parsing into `options` would replace the 1999 start that
    // `start` refers to.
    ZabsimOptions at_edge;
    EXPECT_TRUE(parse({"--start", edge}, &at_edge, &error)) << edge;
  }
  EXPECT_EQ(start.day, 31);
  EXPECT_EQ(start.hour, 23);
  EXPECT_EQ(start.second, 50);
  EXPECT_EQ(options.setup.dial_result, DialResult::kBusy);
  EXPECT_TRUE(options.setup.on_line_at_start);
  EXPECT_EQ(options.setup.carrier_lost_after_lines, 7);
  // 0 has to arrive as 0, apart from the -1 that stands for an option not given.
  EXPECT_EQ(options.setup.service_stops_after_lines, 0);
  EXPECT_EQ(options.record_path, "/tmp/received");
  // 250 milliseconds, stored as microseconds.
  EXPECT_EQ(options.setup.error_correction_hold_us, 250000);
  // Both lines, in the order given: a repeated --connect appends.
  EXPECT_EQ(options.setup.connect_lines,
            (std::vector<std::string>{"PROTOCOL: LAP-M", "CONNECT 1200"}));
  // The C++ literal doubles the backslash; the argument itself is the three characters \N0.
  EXPECT_EQ(options.setup.refused_text, "\\N0");
  // An assertion that ends the test, because the next check dereferences the optional.
  ASSERT_TRUE(options.setup.leap_second_day);
  // Folds the date into one number, 2016 * 10000 + 12 * 100 + 31, so that a single comparison
  // covers all three fields.
  EXPECT_EQ(options.setup.leap_second_day->year * 10000 +
                options.setup.leap_second_day->month * 100 + options.setup.leap_second_day->day,
            20161231);

  ZabsimOptions defaults;
  // With no arguments argc is 1 and the parser's loop never runs, so these are the values the
  // structures start with.
  ASSERT_TRUE(parse({}, &defaults, &error));
  EXPECT_EQ(defaults.fixed_bit_rate, 0);
  EXPECT_FALSE(defaults.start_given);
  EXPECT_EQ(defaults.setup.dial_result, DialResult::kConnect);
  EXPECT_EQ(defaults.setup.carrier_lost_after_lines, -1);
  EXPECT_EQ(defaults.setup.error_correction_hold_us, 0);
  EXPECT_TRUE(defaults.setup.connect_lines.empty());
  EXPECT_FALSE(defaults.setup.leap_second_day);
}

TEST(ZabsimOptions, RefusesWhatItDoesNotKnow) {
  // The cases fail at different places. "--rate" alone lacks its value, "--stops -1" is below the
  // range, and month 13 is read well but fails its limit. "nan" passes strtod and is stopped by
  // the range test, 2016-06-31 only by the trip through the calendar. --lead with --start is
  // refused after both have been accepted.
  const std::vector<std::vector<const char*>> cases = {
      {"--rate", "2400"},
      {"--rate"},
      {"--start", "2026-13-01 00:00:00"},
      {"--stops", "-1"},
      {"--noise", "0"},
      {"--carrier-lost", "x"},
      {"--fast"},
      {"--start", "2026-01-01"},
      // Years no time code can name; near 2^31 they overflowed the calendar.
      {"--start", "1979-12-31 23:59:59"},
      {"--start", "2080-01-01 00:00:00"},
      {"--start", "2147483647-12-31 23:59:59"},
      {"--start", "-2147483648-01-01 00:00:00"},
      {"--lead", "0.25s"},
      {"--lead", "nan"},
      {"--lead", "1e9"},
      {"--lead", "0.5", "--start", "2026-01-01 00:00:00"},
      {"--error-correction", "0"},
      {"--error-correction", "10001"},
      {"--connect", ""},
      {"--connect", "CONNECT\r\nRING"},
      {"--refuse", ""},
      {"--leap-second", "2016-12-31 23:59:60"},
      {"--leap-second", "2016-06-31"},
      {"--leap-second", "2080-06-30"},
      {"--leap-second"},
  };
  for (const auto& args : cases) {
    ZabsimOptions options;
    std::string error;
    // Asks only for a refusal and some message, so the wording may change without breaking this
    // test.
    EXPECT_FALSE(parse(args, &options, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(ZabsimOptions, EveryDialResultHasItsOption) {
  // kConnect is missing because no option sets it: it is the default, checked with the other
  // defaults above.
  const std::vector<std::pair<const char*, DialResult>> cases = {
      {"--busy", DialResult::kBusy},
      {"--no-carrier", DialResult::kNoCarrier},
      {"--no-dialtone", DialResult::kNoDialtone},
      {"--no-answer", DialResult::kNoAnswer},
      {"--error", DialResult::kError},
      {"--no-result", DialResult::kNone},
  };
  for (const auto& [option, result] : cases) {
    ZabsimOptions options;
    std::string error;
    // One flag at a time, since they all write the same field and the last one would win.
    ASSERT_TRUE(parse({option}, &options, &error)) << option << error;
    EXPECT_EQ(options.setup.dial_result, result) << option;
  }
}

// Only as the first argument, as chronex has them; the usage names every
// option the parser knows.
TEST(ZabsimOptions, HelpAndVersionAreAskedFirst) {
  // "-h --busy" shows that the first argument decides and the rest is not looked at. A lone --busy
  // leaves the request at kServe.
  const std::vector<std::pair<std::vector<const char*>, ZabsimOptions::Request>> cases = {
      {{"--help"}, ZabsimOptions::Request::kHelp},
      {{"-h", "--busy"}, ZabsimOptions::Request::kHelp},
      {{"--version"}, ZabsimOptions::Request::kVersion},
      {{"--busy"}, ZabsimOptions::Request::kServe},
  };
  for (const auto& [args, request] : cases) {
    ZabsimOptions options;
    std::string error;
    ASSERT_TRUE(parse(args, &options, &error)) << args[0] << error;
    EXPECT_EQ(options.request, request) << args[0];
  }
  ZabsimOptions options;
  std::string error;
  // In second place --help is an ordinary argument to the loop, which knows no such option and
  // fails.
  EXPECT_FALSE(parse({"--busy", "--help"}, &options, &error));
  for (const char* option : {"--rate",
                             "--start",
                             "--lead",
                             "--busy",
                             "--no-carrier",
                             "--no-dialtone",
                             "--no-answer",
                             "--error",
                             "--no-result",
                             "--silent",
                             "--manual",
                             "--carrier-lost",
                             "--stops",
                             "--noise",
                             "--record",
                             "--version",
                             "--error-correction",
                             "--connect",
                             "--refuse",
                             "--delay",
                             "--delay-back",
                             "--jitter",
                             "--seed",
                             "--measure-after",
                             "--no-measure"}) {
    // find gives npos when the name is nowhere in the text, and the message then names the option.
    EXPECT_NE(zabsim_usage().find(option), std::string::npos) << option;
  }
  // __DATE__ is the day this test was compiled, so the comparison expects the version text to
  // carry the same day.
  EXPECT_EQ(zabsim_version(), "zabsim 1.0.0 (built " __DATE__ ")\n");
}

TEST(ZabsimOptions, LeadPutsTheServiceAheadOrBehindTheSystemClock) {
  // The last value is 0.4 microseconds: it is accepted and rounds to 0. The others are exact, and
  // the sign carries over.
  const std::vector<std::pair<const char*, int64_t>> cases = {
      {"0.25", 250000}, {"-0.25", -250000}, {"-3", -3000000}, {"0.0000004", 0}};
  for (const auto& [text, lead_us] : cases) {
    ZabsimOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--lead", text}, &options, &error)) << text << error;
    EXPECT_EQ(options.lead_us, lead_us) << text;
    // A lead must not count as a start, or main() would keep the setup's start and never add the
    // lead to the clock.
    EXPECT_FALSE(options.start_given);
  }
}

TEST(ZabsimOptions, TheLineAndTheServicesMeasurement) {
  struct Case {
    std::vector<const char*> args;
    int64_t delay_us, delay_back_us, jitter_us;
    int round_trips;
  };
  // The first row holds the defaults, with 1 round trip. Rows three and four give the two delays
  // in either order, and --delay must not overwrite a way back that was set by itself. 80.5 shows
  // that a fraction survives as 80500. In the last row 1000 is the largest delay allowed, and
  // --no-measure turns the round trips into 0.
  const Case cases[] = {
      {{}, 0, 0, 0, 1},
      {{"--delay", "60"}, 60000, 60000, 0, 1},
      {{"--delay", "60", "--delay-back", "80.5"}, 60000, 80500, 0, 1},
      {{"--delay-back", "80", "--delay", "60"}, 60000, 80000, 0, 1},
      {{"--delay", "140", "--jitter", "20", "--measure-after", "4"}, 140000, 140000, 20000, 4},
      {{"--delay", "1000", "--no-measure"}, 1000000, 1000000, 0, 0},
  };
  for (const Case& c : cases) {
    ZabsimOptions options;
    std::string error;
    ASSERT_TRUE(parse(c.args, &options, &error)) << error;
    EXPECT_EQ(options.setup.line_delay_us, c.delay_us);
    EXPECT_EQ(options.setup.line_delay_back_us, c.delay_back_us);
    EXPECT_EQ(options.setup.line_jitter_us, c.jitter_us);
    EXPECT_EQ(options.setup.service_round_trips, c.round_trips);
  }
  ZabsimOptions seeded;
  std::string error;
  ASSERT_TRUE(parse({"--seed", "7"}, &seeded, &error));
  EXPECT_EQ(seeded.setup.line_seed, 7u);
  // 1000.1 lies just beyond the longest delay, and 0 and 101 lie on either side of the range of
  // --measure-after. The last list is made of valid options that exclude each other. Each list has
  // at least two entries, which the message below relies on.
  for (const std::vector<const char*>& bad :
       std::vector<std::vector<const char*>>{{"--delay", "-1"},
                                             {"--delay", "1000.1"},
                                             {"--delay", "60ms"},
                                             {"--jitter", "nan"},
                                             {"--seed", "x"},
                                             {"--measure-after", "0"},
                                             {"--measure-after", "101"},
                                             {"--measure-after", "2", "--no-measure"}}) {
    ZabsimOptions options;
    EXPECT_FALSE(parse(bad, &options, &error)) << bad[0] << " " << bad[1];
  }
}

TEST(ZabsimOptions, NoiseSetsTheEighthBitOfEveryNthByteAcrossLines) {
  ZabsimOptions options;
  std::string error;
  ASSERT_TRUE(parse({"--noise", "3"}, &options, &error));
  // Calling an empty std::function throws, so the test stops here if no rewriter was installed.
  ASSERT_TRUE(options.setup.rewrite_line);
  // The third byte, c, is 0x63 and becomes 0xE3. The literal is split because a hex escape takes
  // in every hex digit that follows, and d is one.
  EXPECT_EQ(options.setup.rewrite_line(0, "abcd"),
            "ab\xe3"
            "d");
  // The count goes on from 4, so these stars are bytes 5 and 6. Only the sixth changes, from 0x2A
  // to 0xAA; a count begun afresh for each line would leave both alone.
  EXPECT_EQ(options.setup.rewrite_line(1, "**"), "*\xaa");
}

}  // namespace
}  // namespace chronex::sim
