#include "platform/clock_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/file_kind.h"
#include "common/file_owners.h"
#include "common/safe_file.h"
#include "common/time_units.h"
#include "platform/system_failure.h"

namespace chronex {
namespace {

// Reads a decimal number of seconds as microseconds; anything else counts
// as 0, like a missing line. The bound also keeps NaN and the infinities out.
int64_t parse_seconds(const char* text) {
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (end == text || !(std::fabs(seconds) <= kMaxOffsetSeconds)) return 0;
  return std::llround(seconds * kMicrosPerSecond);
}

// Formats microseconds as seconds with six decimals, exactly.
std::string format_seconds(int64_t micros) {
  const uint64_t magnitude = micros < 0 ? -static_cast<uint64_t>(micros) : micros;
  char text[40];
  std::snprintf(text, sizeof text, "%s%" PRIu64 ".%06" PRIu64, micros < 0 ? "-" : "",
                magnitude / kMicrosPerSecond, magnitude % kMicrosPerSecond);
  return text;
}

}  // namespace

Status clock_file_usable(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return ok_status();
  return Failure{file_kind(st.st_mode)};
}

Result<ClockOffsets> read_clock_offsets(const std::string& path) {
  ClockOffsets offsets;
  // Opened without waiting, so a FIFO cannot hold the call up.
  Result<OpenedFile> opened = open_without_blocking(path, O_RDONLY);
  if (!opened.ok()) {
    const int error = opened.failure().error;
    if (error == ENOENT) return offsets;
    return system_failure("cannot read the clock file " + path, error);
  }
  if (!S_ISREG(opened->status.st_mode)) {
    return Failure{"the clock file " + path + " is " + file_kind(opened->status.st_mode) +
                   ", not a regular file"};
  }
  Result<UniqueFile> stream = stream_on(std::move(opened->fd), "r");
  if (!stream.ok()) {
    return system_failure("cannot read the clock file " + path, stream.failure().error);
  }
  const UniqueFile file = std::move(stream).value();
  char line[128];
  while (std::fgets(line, sizeof line, file.get()) != nullptr) {
    if (std::strncmp(line, "dos ", 4) == 0) offsets.dos_us = parse_seconds(line + 4);
    if (std::strncmp(line, "cmos ", 5) == 0) offsets.cmos_us = parse_seconds(line + 5);
  }
  return offsets;
}

Status write_clock_offsets(const std::string& path, const ClockOffsets& offsets) {
  // An empty path names no file: nothing could be renamed to it, and ".new"
  // alone would be some other file of the working folder.
  if (path.empty()) return system_failure("cannot write the clock file \"\"", ENOENT);
  // Setting a clock must rewrite the file a link points to, not put a plain
  // file in the link's place.
  const Result<std::string> destination = link_destination(path);
  if (!destination.ok()) {
    const Failure& failure = destination.failure();
    if (failure.error != EACCES) {
      return system_failure("cannot write the clock file " + path, failure.error);
    }
    return Failure{"cannot write the clock file " + path + ": " + failure.why, failure.error};
  }
  const std::string& target = *destination;
  const Status usable = clock_file_usable(target);
  if (!usable.ok()) {
    return Failure{"cannot write the clock file " + path + ": " + usable.failure().why +
                   ", not a regular file"};
  }
  // The clock file's folder may be open to others.
  Result<NewFile> created = create_beside(target, ".new.");
  Result<UniqueFile> stream =
      created.ok() ? stream_on(std::move(created->fd), "w") : Result<UniqueFile>(created.failure());
  if (!stream.ok()) {
    if (created.ok()) unlink(created->path.c_str());
    return system_failure(
        "cannot write the clock file " + path + " (through a new file " + target + ".new.*)",
        stream.failure().error);
  }
  const std::string& fresh = created->path;
  UniqueFile file = std::move(stream).value();
  // Our written files end their lines in CR LF, like chronex.dif.
  const std::string text = "dos " + format_seconds(offsets.dos_us) + "\r\ncmos " +
                           format_seconds(offsets.cmos_us) + "\r\n";
  const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  const Status closed = close_file(file);
  int error = 0;
  if (!written || !closed.ok()) {
    error = closed.ok() ? errno : closed.failure().error;
    std::remove(fresh.c_str());
  } else {
    const Status replaced = replace_by(fresh, target);
    if (!replaced.ok()) error = replaced.failure().error;
  }
  if (error != 0) return system_failure("cannot write the clock file " + path, error);
  return ok_status();
}

void ClockFile::report(const std::string& text) {
  if (reasons_ != nullptr) reasons_->report(text);
}

bool ClockFile::write(const ClockOffsets& offsets) {
  const Status written = write_clock_offsets(path_, offsets);
  if (!written.ok()) report(written.failure().why);
  return written.ok();
}

std::optional<ClockOffsets> ClockFile::offsets() {
  const Status usable = clock_file_usable(path_);
  if (!usable.ok()) {
    report("clock file " + path_ + " is " + usable.failure().why +
           ", not a regular file: neither clock can be read or set");
    return std::nullopt;
  }
  const Result<ClockOffsets> read = read_clock_offsets(path_);
  if (!read.ok()) {
    report(read.failure().why);
    return std::nullopt;
  }
  return *read;
}

std::optional<int64_t> ClockFile::dos_now_us() {
  const std::optional<ClockOffsets> now = offsets();
  if (!now) return std::nullopt;
  return system_now_us() + now->dos_us;
}

bool ClockFile::dos_set_us(int64_t unix_us) {
  std::optional<ClockOffsets> changed = offsets();
  if (!changed) return false;
  changed->dos_us = unix_us - system_now_us();
  return write(*changed);
}

std::optional<LocalTime> ClockFile::cmos_read() {
  const std::optional<ClockOffsets> now = offsets();
  if (!now) return std::nullopt;
  LocalTime fields = fields_in_zone(system_now_us() + now->cmos_us, 0);
  fields.microsecond = 0;
  return fields;
}

bool ClockFile::cmos_write(const LocalTime& fields) {
  std::optional<ClockOffsets> changed = offsets();
  if (!changed) return false;
  LocalTime whole = fields;
  whole.microsecond = 0;
  const int64_t target_us = unix_time_in_zone(whole, 0);
  // Setting an RTC rewrites its counters but leaves its divider running, so
  // the clock keeps the phase of its seconds: it moves by whole seconds from
  // the second it shows now.
  const int64_t shown_us = system_now_us() + changed->cmos_us;
  changed->cmos_us +=
      target_us - (shown_us - (shown_us % kMicrosPerSecond + kMicrosPerSecond) % kMicrosPerSecond);
  return write(*changed);
}

}  // namespace chronex
