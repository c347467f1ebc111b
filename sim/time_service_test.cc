// The simulated service on its own: the lines it sends at both speeds and when
// they end, the countdown they carry, its measurement of the line and the
// switch to "#", falling silent, and lines rewritten by a test.
#include "sim/time_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace chronex::sim {
namespace {

constexpr int64_t kSecond = kMicrosPerSecond;

// Takes the service's next `count` lines, each when it is due.
std::vector<ServiceLine> take_lines(Service& service, int count) {
  std::vector<ServiceLine> lines;
  for (int i = 0; i < count; ++i) {
    const int64_t due = service.next_line_us();
    if (due == kNever) break;
    lines.push_back(service.take_line(due));
  }
  return lines;
}

int64_t end_of(const ServiceLine& line, int64_t byte_us) {
  return line.start_us + static_cast<int64_t>(line.text.size()) * byte_us;
}

TEST(ServiceTest, TextThenATimeCodeEverySecondAt1200) {
  SimSetup setup;  // 2026-12-15 17:02:57 UTC at time 0
  Service service(setup);
  service.connect(0);
  const std::vector<ServiceLine> lines = take_lines(service, 5);
  ASSERT_EQ(lines.size(), 5u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].text.substr(0, 2), "\r\n");
    EXPECT_EQ(lines[i].text.find_first_of("*#M-"), std::string::npos) << lines[i].text;
    if (i > 0) {
      EXPECT_EQ(lines[i].start_us, end_of(lines[i - 1], 8333));
    }
  }
  EXPECT_EQ(lines[3].text, "\r\n26-12-15 17:02:59 00 UTC *");
  EXPECT_EQ(end_of(lines[3], 8333), 2 * kSecond);
  EXPECT_EQ(lines[4].text, "\r\n26-12-15 17:03:00 00 UTC *");
  EXPECT_EQ(end_of(lines[4], 8333), 3 * kSecond);
}

TEST(ServiceTest, NoTextAndNoDateAt300) {
  SimSetup setup;
  setup.service_utc_start = CivilTime{1988, 2, 29, 23, 59, 58, 500'000};
  Service service(setup);
  service.set_bit_rate(300);
  service.connect(0);
  const std::vector<ServiceLine> lines = take_lines(service, 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "\r\n23:59:59 *");
  EXPECT_EQ(end_of(lines[0], 33333), 500'000);
  EXPECT_EQ(lines[1].text, "\r\n00:00:00 *");
  EXPECT_EQ(end_of(lines[1], 33333), 1'500'000);
}

TEST(ServiceTest, CountdownAroundTheChanges) {
  struct Case {
    CivilTime utc;  // a second before the first time-code line
    const char* line;
  };
  const Case cases[] = {
      {{2026, 3, 7, 23, 59, 57, 0}, "\r\n26-03-07 23:59:59 52 UTC *"},
      {{2026, 3, 7, 23, 59, 58, 0}, "\r\n26-03-08 00:00:00 51 UTC *"},
      {{2026, 3, 8, 23, 59, 58, 0}, "\r\n26-03-09 00:00:00 50 UTC *"},
      {{2026, 10, 31, 12, 0, 0, 0}, "\r\n26-10-31 12:00:02 02 UTC *"},
      {{2026, 11, 1, 12, 0, 0, 0}, "\r\n26-11-01 12:00:02 01 UTC *"},
      {{2026, 11, 2, 12, 0, 0, 0}, "\r\n26-11-02 12:00:02 00 UTC *"},
  };
  for (const Case& c : cases) {
    SimSetup setup;
    setup.service_utc_start = c.utc;
    Service service(setup);
    service.connect(0);
    const std::vector<ServiceLine> lines = take_lines(service, 4);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].text, c.line);
  }
}

// A leap second is a line of its own between 23:59:59 and 00:00:00, one
// second apart from both, at either speed; the service's seconds go on
// evenly through it.
TEST(ServiceTest, ALeapSecondIsSecondSixty) {
  for (const int rate : {1200, 300}) {
    SimSetup setup;
    // At 1200 bit/s the text lines come first.
    setup.service_utc_start = CivilTime{2016, 12, 31, 23, 59, rate == 1200 ? 56 : 57, 0};
    setup.leap_second_day = CivilTime{2016, 12, 31};
    Service service(setup);
    service.set_bit_rate(rate);
    service.connect(0);
    std::vector<ServiceLine> lines = take_lines(service, rate == 1200 ? 7 : 4);
    lines.erase(lines.begin(), lines.end() - 4);
    const std::vector<std::string> expected =
        rate == 1200 ? std::vector<std::string>{"\r\n16-12-31 23:59:58 00 UTC *",
                                                "\r\n16-12-31 23:59:59 00 UTC *",
                                                "\r\n16-12-31 23:59:60 00 UTC *",
                                                "\r\n17-01-01 00:00:00 00 UTC *"}
                     : std::vector<std::string>{"\r\n23:59:58 *", "\r\n23:59:59 *",
                                                "\r\n23:59:60 *", "\r\n00:00:00 *"};
    const int64_t byte_us = rate == 1200 ? 8333 : 33333;
    const int64_t first_end = (rate == 1200 ? 2 : 1) * kSecond;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].text, expected[i]) << rate;
      EXPECT_EQ(end_of(lines[i], byte_us), first_end + static_cast<int64_t>(i) * kSecond) << rate;
    }
  }
}

// The last year a two-digit year names is 2079: the service's last line is
// 2079-12-31 23:59:59, and then it falls silent.
TEST(ServiceTest, EndsWithTheLastSecondOf2079) {
  for (const int rate : {1200, 300}) {
    SimSetup setup;
    setup.service_utc_start = CivilTime{2079, 12, 31, 23, 59, 50, 0};
    Service service(setup);
    service.set_bit_rate(rate);
    service.connect(0);
    const std::vector<ServiceLine> lines = take_lines(service, 20);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text,
              rate == 1200 ? "\r\n79-12-31 23:59:59 00 UTC *" : "\r\n23:59:59 *");
    EXPECT_EQ(service.next_line_us(), kNever);
  }
}

TEST(ServiceTest, ReturnedOnTimeCharacterInTimeMakesLaterLinesEndInHash) {
  struct Case {
    int64_t delay_us;  // from the on-time character to its return
    char byte;
    char later_end;
  };
  const Case cases[] = {
      {20'000, '*', '#'},
      {500'000, '*', '#'},
      {500'001, '*', '*'},
      {20'000, 'x', '*'},
  };
  for (const Case& c : cases) {
    SimSetup setup;
    setup.service_utc_start.microsecond = 250'000;  // seconds fall at 0.75, 1.75, ...
    Service service(setup);
    service.set_bit_rate(300);
    service.connect(0);
    const ServiceLine first = take_lines(service, 1).at(0);
    const int64_t mark = end_of(first, 33333);
    EXPECT_EQ(mark, 750'000);
    service.receive(static_cast<uint8_t>(c.byte), mark + c.delay_us);
    const std::vector<ServiceLine> later = take_lines(service, 2);
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].text.back(), c.later_end) << c.delay_us << " " << c.byte;
    EXPECT_EQ(later[1].text.back(), c.later_end);
  }
}

// Each time-code line's on-time character comes back `round_trip_us` after
// it left, plus the byte time it takes itself; the lines' ends and marks.
struct Echoed {
  char on_time;
  int64_t before_second_us;  // how early the on-time character left
};
std::vector<Echoed> echoed_lines(Service& service, int count,
                                 const std::vector<int64_t>& round_trips_us) {
  take_lines(service, 3);  // the text
  std::vector<Echoed> lines;
  for (int i = 0; i < count; ++i) {
    const ServiceLine line = take_lines(service, 1).at(0);
    const int64_t end = end_of(line, 8333);
    lines.push_back({line.text.back(), (kSecond - end % kSecond) % kSecond});
    const int64_t trip = round_trips_us[std::min<size_t>(i, round_trips_us.size() - 1)];
    service.receive(static_cast<uint8_t>(line.text.back()), end + trip + 8333);
  }
  return lines;
}

TEST(ServiceTest, MeasuringServiceSendsLinesEarlyByHalfTheRoundTripOnceItHasTimedEnough) {
  const struct {
    int round_trips;  // the service's setting
    int64_t round_trip_us;
    int64_t timed_us;  // as the service's clock counts it, in whole ms
  } cases[] = {{1, 120000, 120000},
               {3, 120000, 120000},
               {1, 280000, 280000},
               {0, 120000, 120000},
               {1, 120700, 120000},
               // A pseudo-terminal's turnaround: measured, and nothing to take out.
               {1, 700, 0}};
  for (const auto& c : cases) {
    SimSetup setup;
    setup.service_round_trips = c.round_trips;
    Service service(setup);
    service.connect(0);
    const std::vector<Echoed> lines = echoed_lines(service, 6, {c.round_trip_us});
    for (int i = 0; i < 6; ++i) {
      const bool measured = c.round_trips > 0 && i >= c.round_trips;
      EXPECT_EQ(lines[i].on_time, measured ? '#' : '*') << c.round_trips << " line " << i;
      EXPECT_EQ(lines[i].before_second_us, measured ? c.timed_us / 2 : 0)
          << c.round_trips << " line " << i;
    }
    EXPECT_EQ(service.round_trip_us(), c.round_trips > 0 ? c.timed_us : 0);
  }
}

// The median of the last round trips: a character returned late (by a
// stalled caller) or a slow wake-up moves it little; a second return after
// one mark is no echo of it.
TEST(ServiceTest, EstimateIsTheMedianOfTheTiedRoundTrips) {
  SimSetup setup;
  Service service(setup);
  service.connect(0);
  const std::vector<Echoed> lines =
      echoed_lines(service, 6, {120000, 124000, 400000, 118000, 122000, 126000});
  EXPECT_EQ(lines[3].before_second_us, 124000 / 2);  // of 120, 124 and 400 ms
  EXPECT_EQ(service.round_trip_us(), 122000);        // the lower middle of six

  SimSetup twice;
  twice.service_round_trips = 2;
  Service echoing(twice);
  echoing.connect(0);
  take_lines(echoing, 3);
  const ServiceLine first = take_lines(echoing, 1).at(0);
  echoing.receive('*', end_of(first, 8333) + 20000);
  echoing.receive('*', end_of(first, 8333) + 300000);
  EXPECT_EQ(take_lines(echoing, 1).at(0).text.back(), '*');
}

TEST(ServiceTest, PercentSilencesTheService) {
  Service service(SimSetup{});
  service.connect(0);
  take_lines(service, 4);
  service.receive('*', 2 * kSecond);
  service.receive('%', 2 * kSecond + 10'000);
  EXPECT_EQ(service.next_line_us(), kNever);
  EXPECT_EQ(service.received(), "*%");
}

TEST(ServiceTest, StopsAfterItsLines) {
  SimSetup setup;
  setup.service_stops_after_lines = 5;
  Service service(setup);
  service.connect(0);
  EXPECT_EQ(take_lines(service, 10).size(), 5u);
}

TEST(ServiceTest, RewriteCountsEveryLineAndKeepsTheMark) {
  SimSetup setup;
  std::vector<int> seen;
  setup.rewrite_line = [&seen](int n, std::string line) {
    seen.push_back(n);
    if (n == 3) line.back() = static_cast<char>(0xAA);  // "*" with the eighth bit set
    if (n == 4) line[0] = line[1] = '\0';
    return line;
  };
  Service service(setup);
  service.connect(0);
  const std::vector<ServiceLine> lines = take_lines(service, 5);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(static_cast<uint8_t>(lines[3].text.back()), 0xAA);
  EXPECT_EQ(lines[4].text, std::string("\0\0"
                                       "26-12-15 17:03:00 00 UTC *",
                                       28));
  EXPECT_EQ(end_of(lines[4], 8333), 3 * kSecond);
}

TEST(ServiceTest, OverlongLineStartsWhenDueAndEndsLate) {
  SimSetup setup;
  setup.rewrite_line = [](int n, std::string line) {
    return n == 3 ? line + std::string(300, 'x') + "*" : line;
  };
  Service service(setup);
  service.connect(0);
  const std::vector<ServiceLine> lines = take_lines(service, 5);
  ASSERT_EQ(lines.size(), 5u);
  const int64_t due = 2 * kSecond - 28 * 8333;
  EXPECT_EQ(lines[3].start_us, due);
  const int64_t late_end = end_of(lines[3], 8333);
  EXPECT_GT(late_end, 4 * kSecond);
  // The next line marks the first whole second it can still reach.
  EXPECT_EQ(end_of(lines[4], 8333), 5 * kSecond);
  EXPECT_EQ(lines[4].text, "\r\n26-12-15 17:03:02 00 UTC *");
}

}  // namespace
}  // namespace chronex::sim
