#include "client/time_code.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace chronex {
namespace {

// A received time written the way the service writes it, for messages.
std::string text_of(const ReceivedTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d dst %d", t.year, t.month, t.day, t.hour,
                t.minute, t.second, t.dstcount);
  return text;
}

struct Expected {
  int year, month, day, hour, minute, second, dstcount;
};

void expect_time(const ReceivedTime& t, const Expected& e, const std::string& context) {
  const ReceivedTime want{static_cast<int16_t>(e.year),    static_cast<int16_t>(e.month),
                          static_cast<int16_t>(e.day),     static_cast<int16_t>(e.hour),
                          static_cast<int16_t>(e.minute),  static_cast<int16_t>(e.second),
                          static_cast<int16_t>(e.dstcount)};
  EXPECT_EQ(text_of(t), text_of(want)) << context;
}

TEST(ParseTimeCode, ScansTheFieldsFromTheYearOn) {
  const struct {
    const char* line;
    Expected scanned;
  } cases[] = {
      {"\r\n88-02-26 10:30:05 20*", {88, 2, 26, 10, 30, 5, 20}},
      // A sent 0 is kept as 100, out of the daylight-saving range.
      {"88-02-26 10:30:05 00#", {88, 2, 26, 10, 30, 5, 100}},
      // Whatever stands before the year is not looked at, if it holds no '-'.
      {"\r\n  ZAB 4711 88-02-26 10:30:05 7*", {88, 2, 26, 10, 30, 5, 7}},
      {"x188-02-26 10:30:05 7*", {88, 2, 26, 10, 30, 5, 7}},
      // The blanks match any white space, none included; the countdown has
      // any number of digits.
      {"88-02-2610:30:05123*", {88, 2, 26, 10, 30, 5, 123}},
      {"88-02-26 \t 10:30:05 \r\n 51*", {88, 2, 26, 10, 30, 5, 51}},
      // A countdown beyond the 16-bit field is held at its end, never wrapped
      // round into the daylight-saving range (65537 would wrap to 1).
      {"88-02-26 10:30:05 65537*", {88, 2, 26, 10, 30, 5, 32767}},
      {"88-02-26 10:30:05 -99999999999999*", {88, 2, 26, 10, 30, 5, -32768}},
  };
  for (const auto& c : cases) {
    const std::optional<ReceivedTime> t = parse_time_code(c.line);
    ASSERT_TRUE(t) << c.line;
    expect_time(*t, c.scanned, c.line);
  }
}

TEST(ParseTimeCode, ReadsTwoDigitYearsIntoTheCenturyTheyBelongTo) {
  const struct {
    const char* line;
    int year;  // since 1900
  } cases[] = {
      {"87-12-31 23:00:00 00*", 87},  {"88-01-01 02:00:00 00*", 88},
      {"99-12-31 23:00:00 00*", 99},  {"80-01-01 00:00:00 00*", 80},
      {"79-12-31 23:59:59 00*", 179}, {"00-01-01 00:00:00 00*", 100},
      {"26-12-15 17:02:57 00*", 126},
  };
  for (const auto& c : cases) {
    const std::optional<ReceivedTime> t = parse_time_code(c.line);
    ASSERT_TRUE(t) << c.line;
    EXPECT_EQ(t->year, c.year) << c.line;
  }
}

TEST(ParseTimeCode, FindsNoTimeCodeWhereTheLineHasNone) {
  const char* const lines[] = {
      "",
      "\r\nZAB time service*",          // no '-'
      "\r\n 10:30:05 UTC*",             // a 300 bit/s line
      "-88-02-26 10:30:05 20*",         // '-' first
      "8-02-26 10:30:05 20*",           // '-' second
      "88-02-26 10:30:05*",             // no countdown
      "88-02-26 10:30*",                // cut short
      "88-02/26 10:30:05 20*",          // a separator that does not match
      "\r\nAT-COMMAND ERROR 1 2 3 4*",  // a '-' that is no date
  };
  for (const char* line : lines) {
    EXPECT_FALSE(parse_time_code(line)) << line;
  }
}

struct Conversion {
  int utcdif;
  const char* line;
  Expected local;
};

void expect_conversions(const Conversion* begin, const Conversion* end, int16_t dsflag) {
  for (const Conversion* c = begin; c != end; ++c) {
    std::optional<ReceivedTime> t = parse_time_code(c->line);
    ASSERT_TRUE(t) << c->line;
    to_local_time(*t, static_cast<int16_t>(c->utcdif), dsflag);
    expect_time(*t, c->local, std::string(c->line) + " utcdif " + std::to_string(c->utcdif));
  }
}

TEST(ToLocalTime, StepsTheDateAndAddsTheDaylightSavingHour) {
  const Conversion cases[] = {
      // Backward step into a leap February; the countdown, 100, becomes 101.
      {-7, "88-03-01 05:10:20 00*", {88, 2, 29, 22, 10, 20, 101}},
      // Into a common February, and into December of the year before.
      {-5, "89-03-01 03:00:00 00*", {89, 2, 28, 22, 0, 0, 101}},
      {-5, "88-01-01 02:00:00 00*", {87, 12, 31, 21, 0, 0, 101}},
      // Forward step into the next year; the countdown becomes 99.
      {+2, "88-12-31 23:00:00 00*", {89, 1, 1, 1, 0, 0, 99}},
      // Countdown 51: the hour is added from 2 o'clock on.
      {-7, "88-04-03 08:59:00 51*", {88, 4, 3, 1, 59, 0, 51}},
      {-7, "88-04-03 09:00:00 51*", {88, 4, 3, 3, 0, 0, 51}},
      // Countdown 1: the hour is added only before 2 o'clock.
      {-7, "88-10-30 08:59:00 01*", {88, 10, 30, 2, 59, 0, 1}},
      {-7, "88-10-30 09:00:00 01*", {88, 10, 30, 2, 0, 0, 1}},
      // The backward step turns 50 into 51; local hour 20 is past 2 o'clock.
      {-7, "88-07-05 03:00:00 50*", {88, 7, 4, 21, 0, 0, 51}},
      // The forward step turns 1 into 0: no hour.
      {+1, "88-10-30 23:30:00 01*", {88, 10, 31, 0, 30, 0, 0}},
      // 23:30 standard time of the day before plus the hour lands on the
      // next day again.
      {-5, "88-07-05 04:30:00 20*", {88, 7, 5, 0, 30, 0, 20}},
      // No day step; the daylight-saving rule still applies.
      {0, "88-07-05 12:00:00 20*", {88, 7, 5, 13, 0, 0, 20}},
      // The hour that reaches 24 carries through the end of a year; a day
      // step of a whole day either way.
      {-5, "89-01-01 04:30:00 20*", {89, 1, 1, 0, 30, 0, 20}},
      {+24, "88-02-29 23:00:00 00*", {88, 3, 1, 23, 0, 0, 99}},
      {-24, "88-03-01 00:00:00 00*", {88, 2, 29, 0, 0, 0, 101}},
  };
  expect_conversions(std::begin(cases), std::end(cases), 1);
}

TEST(ToLocalTime, WithoutDaylightSavingAppliesOnlyTheZone) {
  const Conversion cases[] = {
      {-7, "88-07-05 12:00:00 20*", {88, 7, 5, 5, 0, 0, 20}},
      {-7, "88-04-03 09:00:00 51*", {88, 4, 3, 2, 0, 0, 51}},
      {-7, "88-10-30 08:59:00 01*", {88, 10, 30, 1, 59, 0, 1}},
      {-5, "88-07-05 04:30:00 20*", {88, 7, 4, 23, 30, 0, 21}},
  };
  expect_conversions(std::begin(cases), std::end(cases), 0);
}

TEST(ToLocalTime, KeepsYearsRightAcrossTheCenturyAndInLeapFebruaries) {
  const Conversion cases[] = {
      // 1999 into 2000 and back.
      {+2, "99-12-31 23:00:00 00*", {100, 1, 1, 1, 0, 0, 99}},
      {-5, "00-01-01 02:00:00 00*", {99, 12, 31, 21, 0, 0, 101}},
      // 2000 and 2024 are leap years, 2026 is not.
      {-5, "00-03-01 03:00:00 00*", {100, 2, 29, 22, 0, 0, 101}},
      {-5, "24-03-01 03:00:00 00*", {124, 2, 29, 22, 0, 0, 101}},
      {-5, "26-03-01 03:00:00 00*", {126, 2, 28, 22, 0, 0, 101}},
      {+5, "24-02-28 23:00:00 00*", {124, 2, 29, 4, 0, 0, 99}},
      // 1987 into 1988.
      {+1, "87-12-31 23:00:00 00*", {88, 1, 1, 0, 0, 0, 99}},
      // Today's service.
      {-7, "26-12-15 17:02:57 00*", {126, 12, 15, 10, 2, 57, 100}},
  };
  expect_conversions(std::begin(cases), std::end(cases), 1);
}

TEST(ToLocalTime, AMonthThatIsNoMonthHasNoLength) {
  // Nothing checks the line's fields against their ranges; a month of 13 or
  // 0 must still not be looked up past the month table.
  const Conversion cases[] = {
      {+2, "88-13-31 23:00:00 00*", {89, 1, 1, 1, 0, 0, 99}},
      {-5, "88-14-01 02:00:00 00*", {88, 13, 0, 21, 0, 0, 101}},
      {-5, "88-00-01 02:00:00 00*", {87, 12, 31, 21, 0, 0, 101}},
  };
  expect_conversions(std::begin(cases), std::end(cases), 1);
}

}  // namespace
}  // namespace chronex
