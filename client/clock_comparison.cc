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
bool print_fast_or_slow(Console& console, const Difference& difference) {
  if (difference.value > 0) {
    print(console, "\n Computer clock fast by %.2f %s.", difference.value,
          unit_word(difference.unit));
  } else if (difference.value < 0) {
    print(console, "\n Computer clock slow by %.2f %s.", -difference.value,
          unit_word(difference.unit));
  }
  return difference.value != 0;
}

void report_dos_clock(Console& console, const ClockReading& dos, const ReceivedTime& received) {
  print(console, "\n Computer time= %2d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d.%2.2d", dos.year % 100,
        dos.month, dos.day, dos.hour, dos.minute, dos.second, dos.hundredths);
  print(console, "\n ZAB time     = %2d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d.00", received.year % 100,
        received.month, received.day, received.hour, received.minute, received.second);
  const Difference difference = clock_difference(dos, received);
  print_fast_or_slow(console, difference);
  if (difference.unit != Unit::kSeconds) return;
  // The rest of the difference in ticks of the DOS clock, truncated.
  const int16_t ticks =
      static_cast<int16_t>(std::fabs(static_cast<double>(difference.value)) * kTicksPerSecond);
  if (ticks == 0) {
    print(console, "\n Clocks agree to within 1 computer clock tick.");
  } else {
    print(console, "\n Difference is %d computer clock tick(s).", ticks);
  }
}

void report_cmos_clock(Console& console, const ClockReading& cmos, const ReceivedTime& received) {
  print(console, "\nCMOS time= %2.2d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d", cmos.year % 100, cmos.month,
        cmos.day, cmos.hour, cmos.minute, cmos.second);
  print(console, "\nZAB  time= %2.2d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d", received.year % 100,
        received.month, received.day, received.hour, received.minute, received.second);
  if (!print_fast_or_slow(console, clock_difference(cmos, received))) {
    print(console, "\n Time agrees to within 1 second.");
  }
}

}  // namespace

void compare_clocks(const ClockActions& actions, const TimedLine& line) {
  Console& console = actions.console;
  // The clocks are read before the line is looked at, so that the readings
  // belong to the moment the line arrived. They read in the line's own zone.
  const ClockReadings readings = read_clocks(actions.clocks, line.time);
  if (!readings.complete) actions.outcome.clock_unread = true;
  if (!line.time) {
    print(console, "\n No time code in line; clocks not compared.");
    time_code_reason(console, actions.config, "clocks not compared", line.verdict);
    return;
  }
  const ReceivedTime& received = line.time->local;
  // The report has no words for a computer clock that could not be read:
  // its lines are left out rather than made up.
  if (readings.dos_read) {
    report_dos_clock(console, readings.dos, received);
  } else {
    reason(console, "computer clock not compared: it could not be read");
  }
  if (!actions.clocks.has_cmos) return;
  print(console, "\n\nCompare time of CMOS (Battery-run) Clock with ZAB.\n");
  if (readings.cmos_read) {
    report_cmos_clock(console, readings.cmos, received);
  } else {
    print(console, "\n CMOS clock could not be read.");
  }
}

}  // namespace chronex
