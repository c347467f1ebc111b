#include "history/difference_line.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "common/time_units.h"

namespace chronex {
namespace {

// "-0.37s", "3.00d": a number with two decimals and a unit letter. The
// CMOS clock has no hundredths, so its seconds are whole, and so uncertain
// by one either way.
std::optional<LoggedOffset> parse_offset(const std::string& field, bool whole_seconds) {
  LoggedOffset offset;
  offset.text = field;
  if (field == "0.00") return offset;  // the mark of no reading: no unit
  if (field.size() < 2) return std::nullopt;
  const char unit = field.back();
  const std::string number = field.substr(0, field.size() - 1);
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  if (end != number.c_str() + number.size() || !std::isfinite(value)) return std::nullopt;
  // The decimals are always two, and only the seconds have a fraction.
  const size_t point = number.find('.');
  if (point == std::string::npos || number.size() - point != 3) return std::nullopt;
  double scale = 0;
  switch (unit) {
    case 's':
      scale = 1;
      break;
    case 'm':
      scale = kSecondsPerMinute;
      break;
    case 'h':
      scale = kSecondsPerHour;
      break;
    case 'd':
      scale = kSecondsPerDay;
      break;
    default:
      return std::nullopt;
  }
  offset.read = true;
  offset.seconds = value * scale;
  offset.uncertainty = unit == 's' ? (whole_seconds ? 1 : 0.01) : scale;
  return offset;
}

}  // namespace

std::optional<DifferenceLine> parse_difference_line(const std::string& line) {
  DifferenceLine parsed;
  int end = 0;
  if (line.size() < 17 ||
      std::sscanf(line.c_str(), "%2d-%2d-%2d %2d:%2d:%2d%n", &parsed.year2, &parsed.month,
                  &parsed.day, &parsed.hour, &parsed.minute, &parsed.second, &end) != 6 ||
      end != 17 || parsed.year2 < 0 || parsed.month < 1 || parsed.month > 12 || parsed.day < 1 ||
      parsed.day > 31 || parsed.hour > 23 || parsed.minute > 59 || parsed.second > 59 ||
      parsed.hour < 0 || parsed.minute < 0 || parsed.second < 0) {
    return std::nullopt;
  }
  std::istringstream rest(line.substr(17));
  std::string computer, cmos, extra;
  if (!(rest >> computer >> cmos) || (rest >> extra)) return std::nullopt;
  const std::optional<LoggedOffset> dos = parse_offset(computer, false);
  const std::optional<LoggedOffset> rtc = parse_offset(cmos, true);
  // The computer clock is always read when a line is written.
  if (!dos || !dos->read || !rtc) return std::nullopt;
  parsed.computer = *dos;
  parsed.cmos = *rtc;
  return parsed;
}

std::string stamp_text(int year2, int month, int day, int hour, int minute, int second) {
  char text[64];
  std::snprintf(text, sizeof text, "%2d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d", year2, month, day, hour,
                minute, second);
  return text;
}

}  // namespace chronex
