// The time-difference log: each call appends one line to chronex.dif, in
// fixed columns, so that the file collects the offsets of every call.
//
// A line is the service's local time, then the DOS clock's and the CMOS
// clock's offsets from it, each a blank, the value right-aligned in eight
// places with two decimals, and a unit letter:
//
//   88-02-26 14:05:07    -0.37s   -15.00m
//
// A machine without a readable CMOS clock gets the unit-less "     0.00".
//
// The line is written to the file the moment it is made, before the clocks
// are set: left in a buffer until the program ends, it would be lost to a
// signal or a crash, and a full disk would be noticed only after the call.
// It goes in whole or not at all, so that a fragment without its line end
// never runs into the next call's line.
#include "client/difference_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "client/clock_difference.h"
#include "client/clock_reading.h"
#include "client/console_output.h"
#include "common/result.h"
#include "common/safe_file.h"

namespace chronex {
namespace {

std::string offset_field(const Difference& difference) {
  char field[32];
  std::snprintf(field, sizeof field, " %8.2f%c", difference.value, unit_letter(difference.unit));
  return field;
}

// Appends `text` straight to the file's descriptor (the stream's buffer is
// never used, so nothing is left in it to be written later). After a short
// or failed write the file is cut back to its length before; the failure
// says so when that did not work either.
Status append_whole(std::FILE* file, const std::string& text) {
  const int fd = fileno(file);
  struct stat before {};
  if (fstat(fd, &before) != 0) return Failure{std::strerror(errno), errno};
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    // A write that takes nothing and names no error is a full device.
    const int error = n < 0 ? errno : ENOSPC;
    const bool fragment_left = written > 0 && ftruncate(fd, before.st_size) != 0;
    return Failure{
        std::string(std::strerror(error)) +
            (fragment_left ? " (and a part of the line could not be taken out again)" : ""),
        error};
  }
  return ok_status();
}

}  // namespace

bool difference_log_holds_lines() {
  struct stat st {};
  return stat("chronex.dif", &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

void open_difference_log(Console& console, UniqueFile& log, RunState& run, Outcome& outcome) {
  Result<UniqueFile> file = open_regular_file("chronex.dif", "a");
  if (file.ok()) {
    log = std::move(file).value();
    return;
  }
  print(console, "\n Cannot open file for writing time difference");
  reason(console, "cannot open chronex.dif: %s", file.failure().why.c_str());
  run.log_on = false;
  outcome.log_failed = true;
}

void close_difference_log(Console& console, UniqueFile& log, Outcome& outcome) {
  if (log == nullptr) return;
  const Status closed = close_file(log);
  if (closed.ok() || outcome.log_failed) return;
  print(console, "\n Cannot write time difference to chronex.dif");
  reason(console, "cannot close chronex.dif: %s", closed.failure().why.c_str());
  outcome.log_failed = true;
}

void log_difference(const ClockActions& actions, std::FILE* log, const TimedLine& line) {
  Console& console = actions.console;
  Outcome& outcome = actions.outcome;
  // The clocks are read before the line is looked at: the offsets are those
  // of the moment the line arrived. They read in the line's own zone.
  const ClockReadings readings = read_clocks(actions.clocks, line.time);
  if (!readings.complete) outcome.clock_unread = true;
  if (!line.time) {
    time_code_reason(console, actions.config, "nothing written to chronex.dif", line.verdict);
    return;
  }
  // An offset made up for a clock that was not read would be a lie in the
  // file; the CMOS field has its own mark for no reading.
  if (!readings.dos_read) {
    reason(console, "nothing written to chronex.dif: the computer clock could not be read");
    outcome.log_without_clock = true;
    return;
  }
  const ReceivedTime& received = line.time->local;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%2d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d", received.year % 100,
                received.month, received.day, received.hour, received.minute, received.second);
  std::string text = stamp + offset_field(clock_difference(readings.dos, received));
  text +=
      readings.cmos_read ? offset_field(clock_difference(readings.cmos, received)) : "     0.00";
  // The file is a DOS text file: every line ends in CR LF.
  text += "\r\n";
  const Status written = append_whole(log, text);
  if (written.ok()) {
    LoggedOffsets logged;
    logged.line_utc_s = unix_seconds(line.time->utc);
    logged.computer_us = clock_offset_us(readings.dos, received);
    if (readings.cmos_read) logged.cmos_us = clock_offset_us(readings.cmos, received);
    outcome.logged = logged;
    return;
  }
  print(console, "\n Cannot write time difference to chronex.dif");
  reason(console, "cannot write to chronex.dif: %s", written.failure().why.c_str());
  outcome.log_failed = true;
}

}  // namespace chronex
