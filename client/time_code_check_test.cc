/*
 * Feeds runs of lines to a sequence and checks the verdict after each, then checks the plain
 * second counts against known values. Runs go through a small feeder with its own millisecond
 * clock, or straight to the sequence where the arrival values themselves matter, so no real time
 * passes and a delay is just a number. A verdict depends on the lines before it, so each
 * independent run needs a feeder or sequence of its own.
 */
#include "client/time_code_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/time_units.h"

namespace chronex {
namespace {

// Short names for the table below. kOrder is also what the first in-range time code of a run gets,
// as it has no predecessor to follow.
constexpr TimeCodeFault kOk = TimeCodeFault::kNone;
constexpr TimeCodeFault kNoLine = TimeCodeFault::kNoLine;
constexpr TimeCodeFault kNoCode = TimeCodeFault::kNoTimeCode;
constexpr TimeCodeFault kRange = TimeCodeFault::kOutOfRange;
constexpr TimeCodeFault kOrder = TimeCodeFault::kNotNextSecond;
constexpr TimeCodeFault kStale = TimeCodeFault::kStale;
constexpr TimeCodeFault kLeap = TimeCodeFault::kLeapSecond;

struct Step {
  const char* line;  // nullptr: a read that gave no good line
  // The verdict expected for this line; the table test compares it, while Feed ignores it.
  TimeCodeFault fault;
  // When its last character was read, in ms by the monotonic clock; -1: a
  // second after the step before, as the service sends.
  int64_t read_ms = -1;
  bool overtaken = false;  // more had come behind its last character
};

// Feeds the steps in turn, each read as the step says.
class Feed {
 public:
  const TimeCodeVerdict& observe(const Step& step) {
    // A step without a time counts on from the last read, wherever that was: after one at 10000 it
    // is read at 11000. The clock starts at 0, so a first step without a time is read at 1000.
    read_ms_ = step.read_ms >= 0 ? step.read_ms : read_ms_ + kMillisPerSecond;
    // The system time stays 0, because the judgement uses only the monotonic time and the
    // overtaken flag.
    return sequence_.observe(step.line, {0, read_ms_ * kNanosPerMilli, step.overtaken});
  }
  // kOk only fills the place of the expected fault here and is not checked.
  const TimeCodeVerdict& observe(const char* line) { return observe(Step{line, kOk}); }
  TimeCodeSequence& sequence() { return sequence_; }

 private:
  TimeCodeSequence sequence_;
  int64_t read_ms_ = 0;
};

// Each case is one run of lines as a call receives them; every line's
// verdict is checked in turn.
TEST(TimeCodeSequence, JudgesEachLineAgainstTheOneBefore) {
  // The tolerance run sits right on the limits: steps of 1200 ms and 800 ms pass, while 1201 ms
  // (2000 to 3201) and 798 ms (3201 to 3999) are stale.
  const struct {
    const char* name;
    // Order matters, as an expected fault holds only after the steps above it. For example,
    // 23:59:60 straight after 23:59:58 gets kOrder, yet the midnight after it is kOk, because the
    // rejected line was in range and became the one to follow.
    std::vector<Step> steps;
  } cases[] = {
      {"a steady run: only the first lacks a predecessor",
       {{"\r\n26-12-15 21:30:05 00 UTC *", kOrder},
        {"\r\n26-12-15 21:30:06 00 UTC *", kOk},
        {"\r\n26-12-15 21:30:07 00 UTC *", kOk}}},
      {"text before the time code breaks nothing but gives nothing",
       {{"\r\nSimulated time service", kNoCode},
        {"\r\n26-12-15 21:30:05 00 UTC *", kOrder},
        {"\r\n26-12-15 21:30:06 00 UTC *", kOk}}},
      {"a dropped digit: in range, but eleven months back",
       {{"\r\n26-12-15 21:30:05 00 UTC *", kOrder},
        {"\r\n26-1-15 21:30:06 00 UTC *", kOrder},
        // The garbled line was in range, so it is the one the next follows.
        {"\r\n26-12-15 21:30:07 00 UTC *", kOrder},
        {"\r\n26-12-15 21:30:08 00 UTC *", kOk}}},
      {"a changed digit",
       {{"\r\n26-12-15 21:30:05 00 UTC *", kOrder}, {"\r\n26-12-15 21:38:06 00 UTC *", kOrder}}},
      {"a repeated line and a skipped second",
       {{"\r\n26-12-15 21:30:05 00 UTC *", kOrder},
        {"\r\n26-12-15 21:30:05 00 UTC *", kOrder},
        {"\r\n26-12-15 21:30:07 00 UTC *", kOrder},
        {"\r\n26-12-15 21:30:08 00 UTC *", kOk}}},
      {"fields out of range break the chain",
       {{"\r\n26-12-15 21:30:05 00 UTC *", kOrder},
        {"\r\n26-13-15 21:30:06 00 UTC *", kRange},
        {"\r\n26-12-15 21:30:07 00 UTC *", kOrder},
        {"\r\n26-12-15 24:00:00 00 UTC *", kRange},
        {"\r\n26-12-15 21:60:00 00 UTC *", kRange},
        {"\r\n26-12-15 21:30:60 00 UTC *", kRange},
        {"\r\n26-12-00 21:30:10 00 UTC *", kRange},
        {"\r\n26-11-31 21:30:10 00 UTC *", kRange},
        {"\r\n26-00-10 21:30:10 00 UTC *", kRange},
        {"\r\n26-12--1 21:30:10 00 UTC *", kRange}}},
      {"a read that gave nothing breaks the chain",
       {{"\r\n26-12-15 21:30:05 00 UTC *", kOrder},
        {nullptr, kNoLine},
        {"\r\n26-12-15 21:30:07 00 UTC *", kOrder}}},
      {"the second steps over the end of a day, a month and a year",
       {{"\r\n26-12-31 23:59:59 00 UTC *", kOrder},
        {"\r\n27-01-01 00:00:00 00 UTC *", kOk},
        {"\r\n99-12-31 23:59:59 00 UTC *", kOrder},
        {"\r\n00-01-01 00:00:00 00 UTC *", kOk}}},
      {"a leap second follows 23:59:59 and is followed by the next day, but is not used",
       {{"\r\n16-12-31 23:59:58 00 UTC *", kOrder},
        {"\r\n16-12-31 23:59:59 00 UTC *", kOk},
        {"\r\n16-12-31 23:59:60 00 UTC *", kLeap},
        {"\r\n17-01-01 00:00:00 00 UTC *", kOk},
        {"\r\n17-01-01 00:00:01 00 UTC *", kOk}}},
      {"second 60 elsewhere is out of range, and a leap second must follow 23:59:59",
       {{"\r\n16-12-31 23:58:59 00 UTC *", kOrder},
        {"\r\n16-12-31 23:58:60 00 UTC *", kRange},
        {"\r\n16-12-31 23:59:58 00 UTC *", kOrder},
        {"\r\n16-12-31 23:59:60 00 UTC *", kOrder},
        {"\r\n17-01-01 00:00:00 00 UTC *", kOk},
        {"\r\n16-12-31 23:59:60 00 UTC *", kOrder}}},
      {"29 February only in a leap year",
       {{"\r\n28-02-28 23:59:59 00 UTC *", kOrder},
        {"\r\n28-02-29 00:00:00 00 UTC *", kOk},
        {"\r\n00-02-29 00:00:00 00 UTC *", kOrder},
        {"\r\n26-02-29 00:00:00 00 UTC *", kRange},
        {"\r\n26-02-28 23:59:59 00 UTC *", kOrder},
        {"\r\n26-03-01 00:00:00 00 UTC *", kOk}}},
      // A line that waited in the system names a second long past.
      {"more had come behind the on-time character: it waited",
       {{"\r\n26-12-15 21:30:05 00 UTC *", kOrder},
        {"\r\n26-12-15 21:30:06 00 UTC *", kStale, 10'000, true},
        // Its time code was the service's: the next line follows it.
        {"\r\n26-12-15 21:30:07 00 UTC *", kOk, 11'000}}},
      {"a stall between two lines shows as a gap, the line after it as too short a step",
       {{"\r\n26-12-15 21:30:05 00 UTC *", kOrder, 0},
        {"\r\n26-12-15 21:30:06 00 UTC *", kStale, 9'800},
        {"\r\n26-12-15 21:30:07 00 UTC *", kStale, 10'000},
        {"\r\n26-12-15 21:30:08 00 UTC *", kOk, 11'000}}},
      {"about a second is within a fifth of a second either way",
       {{"\r\n26-12-15 21:30:05 00 UTC *", kOrder, 0},
        {"\r\n26-12-15 21:30:06 00 UTC *", kOk, 1'200},
        {"\r\n26-12-15 21:30:07 00 UTC *", kOk, 2'000},
        {"\r\n26-12-15 21:30:08 00 UTC *", kStale, 3'201},
        {"\r\n26-12-15 21:30:09 00 UTC *", kStale, 3'999},
        {"\r\n26-12-15 21:30:10 00 UTC *", kOk, 4'999}}},
      {"a line without a time code still marks the step to the next",
       {{"\r\n26-12-15 21:30:05 00 UTC *", kOrder, 0},
        {"\r\n26-12-15 21:30:06 00 UTC *", kOk, 1'000},
        {"*", kNoCode, 12'000},
        {"\r\n26-12-15 21:30:08 00 UTC *", kOrder, 12'300},
        {"\r\n26-12-15 21:30:09 00 UTC *", kOk, 13'300}}},
      {"after a read that gave nothing only what came behind tells",
       {{nullptr, kNoLine, 0},
        {"\r\n26-12-15 21:30:06 00 UTC *", kOrder, 7'000},
        {"\r\n26-12-15 21:30:07 00 UTC *", kOk, 8'000}}},
  };
  for (const auto& c : cases) {
    // A new feed for each case, so neither a time code nor a read time carries over from the case
    // before.
    Feed feed;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      // Refers to the sequence's own verdict, which the next observe overwrites, so it is checked
      // within this pass.
      const TimeCodeVerdict& verdict = feed.observe(c.steps[i]);
      EXPECT_EQ(verdict.fault, c.steps[i].fault) << c.name << ", line " << i;
      // Checks both directions: a usable line has no reason, and a fault has one.
      EXPECT_EQ(verdict.reason.empty(), verdict.usable()) << c.name << ", line " << i;
      // Compares addresses: last() must give the same object that observe returned, not an equal
      // copy.
      EXPECT_EQ(&feed.sequence().last(), &verdict);
    }
  }
}

TEST(TimeCodeSequence, KeepsTheReceivedUtcAndSaysWhatWasWrong) {
  // One chain runs through most of this test, so the seconds in its lines count up from 05 to 11
  // even where a line is meant to fail.
  Feed sequence;
  sequence.observe("\r\n26-12-15 21:30:05 00 UTC *");
  const TimeCodeVerdict& good = sequence.observe("\r\n26-12-15 21:30:06 07 UTC *");
  ASSERT_TRUE(good.usable());
  // The year is held as a count from 1900, so 26 in the line becomes 126.
  EXPECT_EQ(good.time.year, 126);
  EXPECT_EQ(good.time.month, 12);
  EXPECT_EQ(good.time.day, 15);
  EXPECT_EQ(good.time.hour, 21);
  EXPECT_EQ(good.time.minute, 30);
  EXPECT_EQ(good.time.second, 6);
  // The 07 after the seconds lands here and has no effect on the verdict.
  EXPECT_EQ(good.time.dstcount, 7);
  // The reason is built from the scanned fields, not copied from the line, so month 1 appears as
  // 01.
  EXPECT_EQ(sequence.observe("\r\n26-1-15 21:30:07 00 UTC *").reason,
            "time code 26-01-15 21:30:07 does not follow the previous line's by one second");
  EXPECT_EQ(sequence.observe("\r\n26-13-15 21:30:08 00 UTC *").reason,
            "time code 26-13-15 21:30:08 is out of range");
  // The fault is again kNotNextSecond, but the wording differs: the out-of-range line before left
  // no time code to follow.
  EXPECT_EQ(sequence.observe("\r\n26-12-15 21:30:09 00 UTC *").reason,
            "time code 26-12-15 21:30:09 has no time code in range on the line before it");
  // The leap second gets its own feed, which leaves the chain above ready to go on with 21:30:10.
  Feed leap;
  leap.observe("\r\n16-12-31 23:59:59 00 UTC *");
  EXPECT_EQ(
      leap.observe("\r\n16-12-31 23:59:60 00 UTC *").reason,
      "time code 16-12-31 23:59:60 is a leap second, which the computer's clocks cannot show");
  // Five lines have brought the feed's clock to 5000, so 14000 is also a gap of 9 s; being
  // overtaken is tested first and gives the reason.
  EXPECT_EQ(sequence.observe({"\r\n26-12-15 21:30:10 00 UTC *", kStale, 14'000, true}).reason,
            "time code 26-12-15 21:30:10 was not read as it arrived: more had come behind its "
            "on-time character");
  // 14260 less 14000 is 260 ms, short of the 800 ms minimum, and prints as 0.26 s.
  EXPECT_EQ(sequence.observe({"\r\n26-12-15 21:30:11 00 UTC *", kStale, 14'260}).reason,
            "time code 26-12-15 21:30:11 was not read as it arrived: its on-time character was "
            "read 0.26 s after the previous line's, not one second");
}

// What the program gets to know of the on-time character travels with the
// verdict, for the sample of a usable line.
TEST(TimeCodeSequence, KeepsHowTheOnTimeCharacterArrived) {
  TimeCodeSequence sequence;
  // The system times of these two lines are nowhere near a second apart, yet the second is usable,
  // since their monotonic times are exactly one second apart.
  sequence.observe("\r\n26-12-15 21:30:05 00 UTC *", {7, kNanosPerSecond, false});
  const TimeCodeVerdict& good =
      sequence.observe("\r\n26-12-15 21:30:06 00 UTC *", {1234567890123, 2'000'000'000, false});
  ASSERT_TRUE(good.usable());
  EXPECT_EQ(good.on_time.system_ns, 1234567890123);
}

TEST(SecondsSince1900, CountsCivilSeconds) {
  EXPECT_EQ(seconds_since_1900(ReceivedTime{0, 1, 1, 0, 0, 0, 0}), 0);
  // 70 years of 365 days plus 17 leap days, 1900 having none, make 25567 days; times 86400 that is
  // 2208988800.
  EXPECT_EQ(seconds_since_1900(ReceivedTime{70, 1, 1, 0, 0, 0, 0}), 2208988800LL);
  // The offset from 1900 to 1970 plus the Unix time of the same moment.
  EXPECT_EQ(seconds_since_1900(ReceivedTime{126, 12, 15, 21, 30, 6, 0}),
            2208988800LL + 1797370206LL);
}

// The same calendar from 1970: what a time daemon is handed as the
// service's second. 2000 is a leap year, 1900 is not.
TEST(UnixSeconds, CountsCivilSecondsFrom1970) {
  // 1 March 2000 is day 10957 + 31 + 29 = 11017, and 1 March 1900 is day -25567 + 31 + 28 =
  // -25508. A wrong leap rule for either year would shift its count by 86400.
  const struct {
    ReceivedTime time;
    long long seconds;
  } cases[] = {
      {{70, 1, 1, 0, 0, 0, 0}, 0},
      {{126, 12, 15, 21, 30, 6, 0}, 1797370206LL},
      {{100, 3, 1, 0, 0, 0, 0}, 951868800LL},
      {{0, 3, 1, 0, 0, 0, 0}, -2203891200LL},
  };
  for (const auto& c : cases) EXPECT_EQ(unix_seconds(c.time), c.seconds) << c.seconds;
}

}  // namespace
}  // namespace chronex
