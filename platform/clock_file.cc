#include "platform/clock_file.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace chronex {
namespace {

// Reads a decimal number of seconds as microseconds; anything else counts
// as 0, like a missing line.
int64_t parse_seconds(const char* text) {
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (end == text || !std::isfinite(seconds)) return 0;
  return std::llround(seconds * 1e6);
}

// Formats microseconds as seconds with six decimals, exactly.
std::string format_seconds(int64_t micros) {
  const uint64_t magnitude = micros < 0 ? -static_cast<uint64_t>(micros) : micros;
  char text[40];
  std::snprintf(text, sizeof text, "%s%" PRIu64 ".%06" PRIu64, micros < 0 ? "-" : "",
                magnitude / 1000000, magnitude % 1000000);
  return text;
}

}  // namespace

ClockOffsets read_clock_offsets(const std::string& path, Reasons* reasons) {
  ClockOffsets offsets;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    const int error = errno;
    if (error != ENOENT) report_error(reasons, "cannot read the clock file " + path, error);
    return offsets;
  }
  char line[128];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, "dos ", 4) == 0) offsets.dos_us = parse_seconds(line + 4);
    if (std::strncmp(line, "cmos ", 5) == 0) offsets.cmos_us = parse_seconds(line + 5);
  }
  std::fclose(file);
  return offsets;
}

bool write_clock_offsets(const std::string& path, const ClockOffsets& offsets, Reasons* reasons) {
  // An empty path names no file: nothing could be renamed to it, and ".new"
  // alone would be some other file of the working folder.
  if (path.empty()) {
    report_error(reasons, "cannot write the clock file \"\"", ENOENT);
    return false;
  }
  const std::string fresh = path + ".new";
  std::FILE* file = std::fopen(fresh.c_str(), "w");
  if (file == nullptr) {
    const int error = errno;
    report_error(reasons, "cannot write the clock file " + path + " (through " + fresh + ")",
                 error);
    return false;
  }
  // Our written files end their lines in CR LF, like chronex.dif.
  const std::string text = "dos " + format_seconds(offsets.dos_us) + "\r\ncmos " +
                           format_seconds(offsets.cmos_us) + "\r\n";
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  const bool renamed = written && closed && std::rename(fresh.c_str(), path.c_str()) == 0;
  if (!renamed) {
    const int error = errno;
    std::remove(fresh.c_str());
    report_error(reasons, "cannot write the clock file " + path, error);
    return false;
  }
  return true;
}

int64_t ClockFile::dos_now_us() {
  return system_now_us() + read_clock_offsets(path_, reasons_).dos_us;
}

bool ClockFile::dos_set_us(int64_t unix_us) {
  ClockOffsets offsets = read_clock_offsets(path_, reasons_);
  offsets.dos_us = unix_us - system_now_us();
  return write_clock_offsets(path_, offsets, reasons_);
}

bool ClockFile::cmos_read(LocalTime* time) {
  *time = local_time_of(system_now_us() + read_clock_offsets(path_, reasons_).cmos_us);
  time->microsecond = 0;
  return true;
}

bool ClockFile::cmos_write(const LocalTime& time) {
  int64_t target_us = 0;
  if (!unix_time_of(time, &target_us)) return false;
  ClockOffsets offsets = read_clock_offsets(path_, reasons_);
  // Setting an RTC rewrites its counters but leaves its divider running, so
  // the clock keeps the phase of its seconds: it moves by whole seconds from
  // the second it shows now.
  const int64_t shown_us = system_now_us() + offsets.cmos_us;
  offsets.cmos_us += target_us - (shown_us - (shown_us % 1000000 + 1000000) % 1000000);
  return write_clock_offsets(path_, offsets, reasons_);
}

}  // namespace chronex
