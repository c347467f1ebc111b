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
#include "client/difference_log.h"

#include <cstdio>

#include "client/clock_comparison.h"

namespace chronex {
namespace {

char unit_letter(Unit unit) {
  switch (unit) {
    case Unit::kDays:
      return 'd';
    case Unit::kHours:
      return 'h';
    case Unit::kMinutes:
      return 'm';
    case Unit::kSeconds:
      break;
  }
  return 's';
}

void write_offset(std::FILE* file, const Difference& difference) {
  std::fprintf(file, " %8.2f%c", difference.value, unit_letter(difference.unit));
}

}  // namespace

void log_difference(Client& client, const char* line) {
  // The clocks are read before the line is looked at: the offsets are those
  // of the moment the line arrived.
  const ClockReading dos = read_dos_clock(client);
  ClockReading cmos;
  const bool cmos_read = client.config.atflag != 0 && read_cmos_clock(client, &cmos);
  ReceivedTime received;
  if (!parse_time_code(line, &received)) return;
  to_local_time(received, client.config.utcdif, client.config.dsflag);
  std::FILE* file = client.config.diffile;
  std::fprintf(file, "%2d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d", received.year % 100, received.month,
               received.day, received.hour, received.minute, received.second);
  write_offset(file, clock_difference(dos, received));
  if (cmos_read) {
    write_offset(file, clock_difference(cmos, received));
  } else {
    std::fprintf(file, "     0.00");
  }
  // The file is a DOS text file: every line ends in CR LF.
  std::fprintf(file, "\r\n");
}

}  // namespace chronex
