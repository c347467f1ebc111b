#include "platform/hardware_clock_mode.h"

#include <fstream>

namespace chronex {
namespace {

constexpr int64_t kMicrosPerSecond = 1000000;

}  // namespace

HardwareClockMode hardware_clock_mode(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  for (int number = 1; number <= 3; ++number) {
    if (!std::getline(file, line)) return HardwareClockMode::kUtc;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line == "LOCAL" ? HardwareClockMode::kLocal : HardwareClockMode::kUtc;
}

LocalTime rtc_fields_of(HardwareClockMode mode, int64_t unix_seconds) {
  const int64_t unix_us = unix_seconds * kMicrosPerSecond;
  return mode == HardwareClockMode::kLocal ? local_time_of(unix_us) : fields_in_zone(unix_us, 0);
}

bool rtc_instant_of(HardwareClockMode mode, const LocalTime& fields, int64_t* unix_seconds) {
  LocalTime whole = fields;
  whole.microsecond = 0;
  int64_t unix_us = 0;
  if (mode == HardwareClockMode::kLocal) {
    if (!unix_time_of(whole, &unix_us)) return false;
  } else {
    unix_us = unix_time_in_zone(whole, 0);
  }
  *unix_seconds = unix_us / kMicrosPerSecond;
  return true;
}

}  // namespace chronex
