// Tick arithmetic is done in integers: 18.2 ticks a second is 182 ticks in
// ten million microseconds.
#include "sim/sim_dos_clock.h"

#include "common/time_units.h"

namespace chronex::sim {
namespace {

// Converts between virtual microseconds and timer ticks, and builds a clock on the tick count. The
// clock holds a base value and the count at its setting; value_us() adds the ticks since then, and
// read() truncates the sum to hundredths. The setters check their fields, replace one half of
// value_us() and rebase through set().
constexpr int64_t kTicksPerTenSeconds = 182;
constexpr int64_t kMicrosPerTenSeconds = 10'000'000;

}  // namespace

int64_t ticks_at(int64_t at_us) { return at_us * kTicksPerTenSeconds / kMicrosPerTenSeconds; }

int64_t tick_time_us(int64_t tick) {
  // Rounding up makes ticks_at() count the tick at the returned time: tick 1 gives 54946, while at
  // 54945 the count is still 0.
  return (tick * kMicrosPerTenSeconds + kTicksPerTenSeconds - 1) / kTicksPerTenSeconds;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month must be 1 to 12.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

SimDosClock::SimDosClock(const CivilTime& start) : base_us_(to_micros(start)), base_tick_(0) {}

int64_t SimDosClock::value_us(int64_t now_us) const {
  // Multiplying the whole count before dividing keeps rounding from accumulating: 182 ticks are
  // exactly 10 s.
  return base_us_ + (ticks_at(now_us) - base_tick_) * kMicrosPerTenSeconds / kTicksPerTenSeconds;
}

CivilTime SimDosClock::read(int64_t now_us) const {
  const int64_t value = value_us(now_us);
  return from_micros(value - value % kMicrosPerHundredth);
}

bool SimDosClock::set_time(const DosTime& time, int64_t now_us) {
  if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
      time.second > 59 || time.hundredths < 0 || time.hundredths > 99) {
    return false;
  }
  CivilTime value = from_micros(value_us(now_us));
  value.hour = time.hour;
  value.minute = time.minute;
  value.second = time.second;
  value.microsecond = time.hundredths * kMicrosPerHundredth;
  set(value, now_us);
  return true;
}

bool SimDosClock::set_date(const DosDate& date, int64_t now_us) {
  if (date.year < 1980 || date.year > 2099 || date.month < 1 || date.month > 12 || date.day < 1 ||
      date.day > days_in_month(date.year, date.month)) {
    return false;
  }
  // value_us() rather than read() keeps the microseconds below a hundredth.
  CivilTime value = from_micros(value_us(now_us));
  value.year = date.year;
  value.month = date.month;
  value.day = date.day;
  set(value, now_us);
  return true;
}

void SimDosClock::set(const CivilTime& value, int64_t now_us) {
  base_us_ = to_micros(value);
  base_tick_ = ticks_at(now_us);
}

}  // namespace chronex::sim
