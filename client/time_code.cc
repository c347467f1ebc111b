// Scanning the service's time code and converting it from UTC to local time.
//
// A time-code line reads, from the year on, "YY-MM-DD hh:mm:ss N" followed by
// the on-time character, where N is the daylight-saving countdown: 0 for
// standard time, 2 to 50 while daylight time is in effect, 51 on the day it
// begins and 1 on the day it ends (both at 2 o'clock local standard time), 52
// or more for standard time again.
#include "client/time_code.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "common/calendar.h"
#include "common/service.h"

namespace chronex {
namespace {

// Days of each month of a common year; index 0 is no month.
constexpr std::array<int16_t, 13> kMonthLengths = {0,  31, 28, 31, 30, 31, 30,
                                                   31, 31, 30, 31, 30, 31};

// The length of `month` in one conversion's copy of the table. A month the
// line made up (0, 13 or more, negative) has no length, like index 0, so that
// no value from the line reaches past the table.
int16_t length_of(const std::array<int16_t, 13>& lengths, int16_t month) {
  return month >= 1 && month <= 12 ? lengths[month] : 0;
}

// Reads the countdown as "%d" would, any number of digits, but held to the
// 16-bit field: a count beyond it means standard time either way.
// Nothing when the text starts with no number.
std::optional<int16_t> scan_countdown(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text) return std::nullopt;
  constexpr long kLow = std::numeric_limits<int16_t>::min();
  constexpr long kHigh = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(value < kLow ? kLow : value > kHigh ? kHigh : value);
}

// The forward day step: the next day, month and year as needed.
void step_day_forward(ReceivedTime& time, const std::array<int16_t, 13>& lengths) {
  time.hour -= 24;
  time.day += 1;
  time.dstcount -= 1;
  if (time.day > length_of(lengths, time.month)) {
    time.day = 1;
    time.month += 1;
    if (time.month > 12) {
      time.month = 1;
      time.year += 1;
    }
  }
}

// The backward day step: the day before, month and year as needed.
void step_day_backward(ReceivedTime& time, const std::array<int16_t, 13>& lengths) {
  time.hour += 24;
  time.day -= 1;
  time.dstcount += 1;
  if (time.day < 1) {
    time.month -= 1;
    if (time.month < 1) {
      time.month = 12;
      time.year -= 1;
    }
    time.day = length_of(lengths, time.month);
  }
}

// Whether the countdown calls for the daylight-saving hour at this local
// standard-time hour.
bool daylight_saving_applies(int16_t dstcount, int16_t hour) {
  if (dstcount >= 2 && dstcount <= 50) return true;
  if (dstcount == 51 && hour >= 2) return true;
  return dstcount == 1 && hour < 2;
}

}  // namespace

int16_t year_from_two_digits(int two_digit_year) {
  constexpr int kFirst = kFirstServiceYear % 100;
  return static_cast<int16_t>(two_digit_year >= kFirst ? two_digit_year : two_digit_year + 100);
}

std::optional<ReceivedTime> parse_time_code(const char* line) {
  const char* dash = std::strchr(line, '-');
  if (dash == nullptr || dash - line < 2) return std::nullopt;
  int year, month, day, hour, minute, second;
  int scanned = 0;
  // Every "%2d" reads at most two characters, so nothing here can overflow;
  // the countdown, of any length, is read on its own below.
  if (std::sscanf(dash - 2, "%2d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                  &second, &scanned) != 6) {
    return std::nullopt;
  }
  const std::optional<int16_t> dstcount = scan_countdown(dash - 2 + scanned);
  if (!dstcount) return std::nullopt;
  ReceivedTime time;
  time.year = year_from_two_digits(year);
  time.month = static_cast<int16_t>(month);
  time.day = static_cast<int16_t>(day);
  time.hour = static_cast<int16_t>(hour);
  time.minute = static_cast<int16_t>(minute);
  time.second = static_cast<int16_t>(second);
  time.dstcount = *dstcount == 0 ? 100 : *dstcount;
  return time;
}

void to_local_time(ReceivedTime& time, int16_t utcdif, int16_t dsflag) {
  // February's length is judged once, on the year as received: a day step
  // into the year before or after never lands in a February.
  std::array<int16_t, 13> lengths = kMonthLengths;
  lengths[2] = is_leap_year(1900 + time.year) ? 29 : 28;
  time.hour += utcdif;
  if (time.hour < 0) step_day_backward(time, lengths);
  if (time.hour > 23) step_day_forward(time, lengths);
  if (dsflag != 0 && daylight_saving_applies(time.dstcount, time.hour)) {
    time.hour += 1;
    if (time.hour == 24) step_day_forward(time, lengths);
  }
}

}  // namespace chronex
