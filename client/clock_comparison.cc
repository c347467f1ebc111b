// The clock comparison report: how far the DOS clock and, on an AT-class
// machine, the CMOS clock are from the service's time.
#include "client/clock_comparison.h"

#include <cmath>

#include "client/clock_difference.h"
#include "client/clock_reading.h"
#include "client/console_output.h"

namespace chronex {
namespace {

// "fast by" or "slow by"; nothing for a difference of exactly 0. Returns
// whether a line was printed.
bool print_fast_or_slow(Client& client, const Difference& difference) {
  if (difference.value > 0) {
    print(client, "\n Computer clock fast by %.2f %s.", difference.value,
          unit_word(difference.unit));
  } else if (difference.value < 0) {
    print(client, "\n Computer clock slow by %.2f %s.", -difference.value,
          unit_word(difference.unit));
  }
  return difference.value != 0;
}

void report_dos_clock(Client& client, const ClockReading& dos, const ReceivedTime& received) {
  print(client, "\n Computer time= %2d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d.%2.2d", dos.year % 100,
        dos.month, dos.day, dos.hour, dos.minute, dos.second, dos.hundredths);
  print(client, "\n ZAB time     = %2d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d.00", received.year % 100,
        received.month, received.day, received.hour, received.minute, received.second);
  const Difference difference = clock_difference(dos, received);
  print_fast_or_slow(client, difference);
  if (difference.unit != Unit::kSeconds) return;
  // The rest of the difference in ticks of the DOS clock, truncated.
  const int16_t ticks =
      static_cast<int16_t>(std::fabs(static_cast<double>(difference.value)) * kTicksPerSecond);
  if (ticks == 0) {
    print(client, "\n Clocks agree to within 1 computer clock tick.");
  } else {
    print(client, "\n Difference is %d computer clock tick(s).", ticks);
  }
}

void report_cmos_clock(Client& client, const ClockReading& cmos, const ReceivedTime& received) {
  print(client, "\nCMOS time= %2.2d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d", cmos.year % 100, cmos.month,
        cmos.day, cmos.hour, cmos.minute, cmos.second);
  print(client, "\nZAB  time= %2.2d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d", received.year % 100,
        received.month, received.day, received.hour, received.minute, received.second);
  if (!print_fast_or_slow(client, clock_difference(cmos, received))) {
    print(client, "\n Time agrees to within 1 second.");
  }
}

}  // namespace

void compare_clocks(Client& client, const TimedLine& line) {
  // The clocks are read before the line is looked at, so that the readings
  // belong to the moment the line arrived. They read in the line's own zone.
  const ClockReadings clocks = read_clocks(client.clocks(), line.time);
  if (!clocks.complete) client.outcome.clock_unread = true;
  if (!line.time) {
    print(client, "\n No time code in line; clocks not compared.");
    time_code_reason(client, "clocks not compared", line.verdict);
    return;
  }
  const ReceivedTime& received = line.time->local;
  // The report has no words for a computer clock that could not be read:
  // its lines are left out rather than made up.
  if (clocks.dos_read) {
    report_dos_clock(client, clocks.dos, received);
  } else {
    reason(client, "computer clock not compared: it could not be read");
  }
  if (client.config.atflag == 0) return;
  print(client, "\n\nCompare time of CMOS (Battery-run) Clock with ZAB.\n");
  if (clocks.cmos_read) {
    report_cmos_clock(client, clocks.cmos, received);
  } else {
    print(client, "\n CMOS clock could not be read.");
  }
}

}  // namespace chronex
