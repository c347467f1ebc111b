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

namespace chronex {
namespace {

// Reads a decimal number of seconds as microseconds; anything else counts
// as 0, like a missing line. The bound also keeps NaN and the infinities out.
int64_t parse_seconds(const char* text) {
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (end == text || !(std::fabs(seconds) <= kMaxOffsetSeconds)) return 0;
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

bool clock_file_usable(const std::string& path, const char** kind) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
  *kind = file_kind(st.st_mode);
  return false;
}

std::optional<ClockOffsets> read_clock_offsets(const std::string& path, Reasons* reasons) {
  ClockOffsets offsets;
  // Opened without waiting, so a FIFO cannot hold the call up.
  Result<OpenedFile> opened = open_without_blocking(path, O_RDONLY);
  if (!opened.ok()) {
    const int error = opened.failure().error;
    if (error == ENOENT) return offsets;
    report_error(reasons, "cannot read the clock file " + path, error);
    return std::nullopt;
  }
  if (!S_ISREG(opened->status.st_mode)) return std::nullopt;
  Result<UniqueFile> stream = stream_on(std::move(opened->fd), "r");
  if (!stream.ok()) {
    report_error(reasons, "cannot read the clock file " + path, stream.failure().error);
    return std::nullopt;
  }
  const UniqueFile file = std::move(stream).value();
  char line[128];
  while (std::fgets(line, sizeof line, file.get()) != nullptr) {
    if (std::strncmp(line, "dos ", 4) == 0) offsets.dos_us = parse_seconds(line + 4);
    if (std::strncmp(line, "cmos ", 5) == 0) offsets.cmos_us = parse_seconds(line + 5);
  }
  return offsets;
}

bool write_clock_offsets(const std::string& path, const ClockOffsets& offsets, Reasons* reasons) {
  // An empty path names no file: nothing could be renamed to it, and ".new"
  // alone would be some other file of the working folder.
  if (path.empty()) {
    report_error(reasons, "cannot write the clock file \"\"", ENOENT);
    return false;
  }
  // Setting a clock must rewrite the file a link points to, not put a plain
  // file in the link's place.
  const Result<std::string> destination = link_destination(path);
  if (!destination.ok()) {
    if (destination.failure().error != EACCES) {
      report_error(reasons, "cannot write the clock file " + path, destination.failure().error);
    } else if (reasons != nullptr) {
      reasons->report("cannot write the clock file " + path + ": " + destination.failure().why);
    }
    return false;
  }
  const std::string& target = *destination;
  const char* kind = nullptr;
  if (!clock_file_usable(target, &kind)) {
    if (reasons != nullptr) {
      reasons->report("cannot write the clock file " + path + ": " + kind + ", not a regular file");
    }
    return false;
  }
  // The clock file's folder may be open to others.
  Result<NewFile> created = create_beside(target, ".new.");
  Result<UniqueFile> stream =
      created.ok() ? stream_on(std::move(created->fd), "w") : Result<UniqueFile>(created.failure());
  if (!stream.ok()) {
    if (created.ok()) unlink(created->path.c_str());
    report_error(
        reasons,
        "cannot write the clock file " + path + " (through a new file " + target + ".new.*)",
        stream.failure().error);
    return false;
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
  if (error != 0) {
    report_error(reasons, "cannot write the clock file " + path, error);
    return false;
  }
  return true;
}

std::optional<ClockOffsets> ClockFile::offsets() {
  const char* kind = nullptr;
  if (clock_file_usable(path_, &kind)) return read_clock_offsets(path_, reasons_);
  if (reasons_ != nullptr) {
    reasons_->report("clock file " + path_ + " is " + kind +
                     ", not a regular file: neither clock can be read or set");
  }
  return std::nullopt;
}

bool ClockFile::dos_now_us(int64_t* unix_us) {
  const std::optional<ClockOffsets> now = offsets();
  if (!now) return false;
  *unix_us = system_now_us() + now->dos_us;
  return true;
}

bool ClockFile::dos_set_us(int64_t unix_us) {
  std::optional<ClockOffsets> changed = offsets();
  if (!changed) return false;
  changed->dos_us = unix_us - system_now_us();
  return write_clock_offsets(path_, *changed, reasons_);
}

bool ClockFile::cmos_read(LocalTime* fields) {
  const std::optional<ClockOffsets> now = offsets();
  if (!now) return false;
  *fields = fields_in_zone(system_now_us() + now->cmos_us, 0);
  fields->microsecond = 0;
  return true;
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
  changed->cmos_us += target_us - (shown_us - (shown_us % 1000000 + 1000000) % 1000000);
  return write_clock_offsets(path_, *changed, reasons_);
}

}  // namespace chronex
