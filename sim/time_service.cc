// The service plans each line only when it is due, so that what it has heard
// by then (a returned on-time character, a "%") shapes the line.
#include "sim/time_service.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "common/time_units.h"
#include "sim/daylight_countdown.h"

namespace chronex::sim {
namespace {

// Said once after the connection, before the first time-code line. None of
// them holds a character that ends a line for the caller or starts a date.
constexpr const char* kTextLines[] = {
    "\r\nSimulated time service for testing",
    "\r\nTime code follows, one line each second, in UTC",
    "\r\nThe last character of a line marks its second",
};
constexpr int kTextLineCount = static_cast<int>(std::size(kTextLines));

// The longest a returned on-time character may take for the service to count
// it as a measurement of the line's delay.
constexpr int64_t kMeasureWindowUs = kMicrosPerSecond / 2;

// The round trips the estimate is the median of: enough to outvote a late
// wake-up or a character returned late, few enough to follow a line whose
// delay drifts.
constexpr size_t kRoundTripsKept = 9;

// The length of a time-code line as the service makes it.
constexpr size_t kTimeCode1200Length = 28;  // "\r\nYY-MM-DD HH:MM:SS CC UTC *"
constexpr size_t kTimeCode300Length = 12;   // "\r\nHH:MM:SS *"

int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The first second the service does not serve: a two-digit year names 1980
// to 2079.
const int64_t kServiceEndUs = to_micros({2080, 1, 1, 0, 0, 0, 0});

int64_t leap_second_start(const std::optional<CivilTime>& day) {
  if (!day) return kNever;
  const CivilTime last{day->year, day->month, day->day, 23, 59, 59, 0};
  return to_micros(last) + kMicrosPerSecond;
}

}  // namespace

Service::Service(const SimSetup& setup)
    : setup_(setup),
      utc_at_zero_us_(to_micros(setup.service_utc_start)),
      leap_second_us_(leap_second_start(setup.leap_second_day)),
      byte_us_(byte_time_us(bits_per_second_)),
      silent_(setup.service_stops_after_lines == 0) {}

void Service::set_bit_rate(int bits_per_second) {
  bits_per_second_ = bits_per_second;
  byte_us_ = byte_time_us(bits_per_second);
}

void Service::connect(int64_t at_us) {
  connected_ = true;
  line_free_us_ = at_us;
}

void Service::disconnect() { connected_ = false; }

bool Service::sends_text() const {
  return bits_per_second_ >= 1200 && text_lines_sent_ < kTextLineCount;
}

// The first whole second of the service's clock at which a time-code line
// that starts after the previous line can end.
int64_t Service::next_mark_us() const {
  const size_t length = bits_per_second_ >= 1200 ? kTimeCode1200Length : kTimeCode300Length;
  const int64_t earliest_utc = utc_at_zero_us_ + line_free_us_ + line_us(length) + advance_us();
  const int64_t second = -floor_div(-earliest_utc, kMicrosPerSecond);  // rounded up
  return second * kMicrosPerSecond - utc_at_zero_us_;
}

int64_t Service::next_line_us() const {
  if (!connected_ || silent_) return kNever;
  if (sends_text()) return line_free_us_;
  const int64_t mark_us = next_mark_us();
  bool leap = false;
  if (to_micros(utc_at(mark_us, &leap)) >= kServiceEndUs) return kNever;
  const size_t length = bits_per_second_ >= 1200 ? kTimeCode1200Length : kTimeCode300Length;
  return mark_us - advance_us() - line_us(length);
}

CivilTime Service::utc_at(int64_t at_us, bool* leap) const {
  const int64_t clock_us = utc_at_zero_us_ + at_us;
  *leap = clock_us >= leap_second_us_ && clock_us < leap_second_us_ + kMicrosPerSecond;
  if (clock_us < leap_second_us_) return from_micros(clock_us);
  return from_micros(clock_us - kMicrosPerSecond);
}

int64_t Service::round_trip_us() const {
  if (round_trips_us_.empty()) return 0;
  std::deque<int64_t> sorted = round_trips_us_;
  std::sort(sorted.begin(), sorted.end());
  return sorted[(sorted.size() - 1) / 2];
}

int64_t Service::advance_us() const {
  const bool measured =
      setup_.service_round_trips > 0 && round_trips_timed_ >= setup_.service_round_trips;
  return measured ? round_trip_us() / 2 : 0;
}

std::string Service::time_code(int64_t mark_us) const {
  bool leap = false;
  const CivilTime utc = utc_at(mark_us, &leap);
  const int second = utc.second + (leap ? 1 : 0);
  const bool measured =
      setup_.service_round_trips > 0 && round_trips_timed_ >= setup_.service_round_trips;
  const char on_time = measured ? '#' : '*';
  char text[64];
  if (bits_per_second_ >= 1200) {
    std::snprintf(text, sizeof text, "\r\n%02d-%02d-%02d %02d:%02d:%02d %02d UTC %c",
                  utc.year % 100, utc.month, utc.day, utc.hour, utc.minute, second,
                  daylight_countdown(utc.year, utc.month, utc.day), on_time);
  } else {
    std::snprintf(text, sizeof text, "\r\n%02d:%02d:%02d %c", utc.hour, utc.minute, second,
                  on_time);
  }
  return text;
}

ServiceLine Service::take_line(int64_t at_us) {
  const bool text_line = sends_text();
  const int64_t mark_us = text_line ? kNever : next_mark_us();
  std::string text = text_line ? kTextLines[text_lines_sent_++] : time_code(mark_us);
  if (setup_.rewrite_line) text = setup_.rewrite_line(lines_sent_, std::move(text));
  // A time-code line ends at its mark; one made longer than planned starts
  // at once and ends late.
  const int64_t planned = text_line ? line_free_us_ : mark_us - advance_us() - line_us(text.size());
  const int64_t start_us = std::max({planned, line_free_us_, at_us});
  line_free_us_ = start_us + line_us(text.size());
  if (!text_line) {
    last_mark_us_ = line_free_us_;
    last_mark_tied_ = false;
  }
  ++lines_sent_;
  if (lines_sent_ == setup_.service_stops_after_lines) silent_ = true;
  return ServiceLine{start_us, std::move(text)};
}

void Service::receive(uint8_t byte, int64_t at_us) {
  received_ += static_cast<char>(byte);
  if (byte == '%') silent_ = true;
  time_round_trip(byte, at_us);
}

// Only the first return after a mark can be its echo; one that comes later
// than the window may belong to an older line, and is left out.
void Service::time_round_trip(uint8_t byte, int64_t at_us) {
  if (setup_.service_round_trips == 0 || (byte != '*' && byte != '#')) return;
  if (last_mark_us_ == kNever || last_mark_tied_ || at_us < last_mark_us_ ||
      at_us - last_mark_us_ > kMeasureWindowUs) {
    return;
  }
  last_mark_tied_ = true;
  ++round_trips_timed_;
  // The service's clock counts whole milliseconds.
  const int64_t trip_us = std::max<int64_t>(0, at_us - last_mark_us_ - byte_us_);
  round_trips_us_.push_back(trip_us / kMicrosPerMilli * kMicrosPerMilli);
  if (round_trips_us_.size() > kRoundTripsKept) round_trips_us_.pop_front();
}

}  // namespace chronex::sim
