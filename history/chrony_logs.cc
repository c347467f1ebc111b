#include "history/chrony_logs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "history/text_file.h"
#include "history/utc.h"

namespace chronex {
namespace {

// A whole field as a finite number; none when it is not one.
std::optional<double> number(const std::string& field) {
  char* end = nullptr;
  const double value = std::strtod(field.c_str(), &end);
  if (field.empty() || end != field.c_str() + field.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// chrony heads its logs, and heads them again now and then, with a rule of
// '=' and a line of column names between two rules.
bool heading(const std::string& line, const std::vector<std::string>& fields) {
  return fields.empty() || line.find("=====") != std::string::npos ||
         (fields.size() >= 2 && fields[0] == "Date" && fields[1] == "(UTC)");
}

}  // namespace

void parse_tracking_log(const std::string& text, ChronyLog* log) {
  for (const std::string& line : lines_of(text)) {
    const std::vector<std::string> f = words(line);
    if (heading(line, f)) continue;
    const std::optional<double> utc = f.size() >= 7 ? parse_log_utc(f[0], f[1]) : std::nullopt;
    std::optional<double> stratum, frequency, skew, offset;
    if (!utc || !(stratum = number(f[3])) || !(frequency = number(f[4])) ||
        !(skew = number(f[5])) || !(offset = number(f[6]))) {
      ++log->unreadable_lines;
      continue;
    }
    ClockUpdate update;
    update.utc = *utc;
    update.reference = f[2];
    update.stratum = static_cast<int>(*stratum);
    update.frequency_ppm = *frequency;
    update.skew_ppm = *skew;
    update.offset_s = *offset;
    log->updates.push_back(update);
  }
}

void parse_refclocks_log(const std::string& text, ChronyLog* log) {
  for (const std::string& line : lines_of(text)) {
    const std::vector<std::string> f = words(line);
    if (heading(line, f)) continue;
    const std::optional<double> utc = f.size() >= 9 ? parse_log_utc(f[0], f[1]) : std::nullopt;
    const std::optional<double> cooked = utc ? number(f[7]) : std::nullopt;
    if (!cooked) {
      ++log->unreadable_lines;
      continue;
    }
    // The filter's own lines have "-" for the sample's number.
    if (f[3] == "-") continue;
    // The offset the driver measured is the system clock's against the
    // service at that moment; the cooked one has chrony's correction still
    // pending taken off. chrony's "local clock error" is positive when the
    // clock is slow.
    const std::optional<double> raw = number(f[6]);
    log->samples.push_back({*utc, f[2], raw ? -*raw : -*cooked});
  }
}

namespace {

FedCall summed(std::vector<double> offsets, double start, double end,
               const std::vector<ClockUpdate>& updates) {
  FedCall call;
  call.start = start;
  call.end = end;
  call.samples = static_cast<int>(offsets.size());
  std::sort(offsets.begin(), offsets.end());
  const size_t n = offsets.size();
  call.median_offset_s = n % 2 == 1 ? offsets[n / 2] : (offsets[n / 2 - 1] + offsets[n / 2]) / 2;
  call.lowest_offset_s = offsets.front();
  call.highest_offset_s = offsets.back();
  // chrony updates the clock at every poll of the feed, the last one soon
  // after the last sample.
  for (const ClockUpdate& update : updates) {
    if (update.utc >= start && update.utc <= end + kCallGapSeconds / 2) call.after = update;
  }
  return call;
}

}  // namespace

std::vector<FedCall> fed_calls(const ChronyLog& log, const std::string& refid) {
  std::vector<FedCall> calls;
  std::vector<double> offsets;
  double start = 0, last = 0;
  for (const ClockSample& sample : log.samples) {
    if (sample.refid != refid) continue;
    if (!offsets.empty() && sample.utc - last > kCallGapSeconds) {
      calls.push_back(summed(offsets, start, last, log.updates));
      offsets.clear();
    }
    if (offsets.empty()) start = sample.utc;
    offsets.push_back(sample.offset_s);
    last = sample.utc;
  }
  if (!offsets.empty()) calls.push_back(summed(offsets, start, last, log.updates));
  return calls;
}

}  // namespace chronex
