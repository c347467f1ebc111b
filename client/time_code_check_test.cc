#include "client/time_code_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace chronex {
namespace {

constexpr TimeCodeFault kOk = TimeCodeFault::kNone;
constexpr TimeCodeFault kNoLine = TimeCodeFault::kNoLine;
constexpr TimeCodeFault kNoCode = TimeCodeFault::kNoTimeCode;
constexpr TimeCodeFault kRange = TimeCodeFault::kOutOfRange;
constexpr TimeCodeFault kOrder = TimeCodeFault::kNotNextSecond;

struct Step {
  const char* line;  // nullptr: a read that gave no good line
  TimeCodeFault fault;
};

// Each case is one run of lines as a call receives them; every line's
// verdict is checked in turn.
TEST(TimeCodeSequence, JudgesEachLineAgainstTheOneBefore) {
  const struct {
    const char* name;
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
      {"29 February only in a leap year",
       {{"\r\n28-02-28 23:59:59 00 UTC *", kOrder},
        {"\r\n28-02-29 00:00:00 00 UTC *", kOk},
        {"\r\n00-02-29 00:00:00 00 UTC *", kOrder},
        {"\r\n26-02-29 00:00:00 00 UTC *", kRange},
        {"\r\n26-02-28 23:59:59 00 UTC *", kOrder},
        {"\r\n26-03-01 00:00:00 00 UTC *", kOk}}},
  };
  for (const auto& c : cases) {
    TimeCodeSequence sequence;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const TimeCodeVerdict& verdict = sequence.observe(c.steps[i].line);
      EXPECT_EQ(verdict.fault, c.steps[i].fault) << c.name << ", line " << i;
      EXPECT_EQ(verdict.reason.empty(), verdict.usable()) << c.name << ", line " << i;
      EXPECT_EQ(&sequence.last(), &verdict);
    }
  }
}

TEST(TimeCodeSequence, KeepsTheReceivedUtcAndSaysWhatWasWrong) {
  TimeCodeSequence sequence;
  sequence.observe("\r\n26-12-15 21:30:05 00 UTC *");
  const TimeCodeVerdict& good = sequence.observe("\r\n26-12-15 21:30:06 07 UTC *");
  ASSERT_TRUE(good.usable());
  EXPECT_EQ(good.time.year, 126);
  EXPECT_EQ(good.time.month, 12);
  EXPECT_EQ(good.time.day, 15);
  EXPECT_EQ(good.time.hour, 21);
  EXPECT_EQ(good.time.minute, 30);
  EXPECT_EQ(good.time.second, 6);
  EXPECT_EQ(good.time.dstcount, 7);
  EXPECT_EQ(sequence.observe("\r\n26-1-15 21:30:07 00 UTC *").reason,
            "time code 26-01-15 21:30:07 does not follow the previous line's by one second");
  EXPECT_EQ(sequence.observe("\r\n26-13-15 21:30:08 00 UTC *").reason,
            "time code 26-13-15 21:30:08 is out of range");
  EXPECT_EQ(sequence.observe("\r\n26-12-15 21:30:09 00 UTC *").reason,
            "time code 26-12-15 21:30:09 has no time code in range on the line before it");
}

TEST(SecondsSince1900, CountsCivilSeconds) {
  EXPECT_EQ(seconds_since_1900(ReceivedTime{0, 1, 1, 0, 0, 0, 0}), 0);
  EXPECT_EQ(seconds_since_1900(ReceivedTime{70, 1, 1, 0, 0, 0, 0}), 2208988800LL);
  EXPECT_EQ(seconds_since_1900(ReceivedTime{126, 12, 15, 21, 30, 6, 0}),
            2208988800LL + 1797370206LL);
}

}  // namespace
}  // namespace chronex
