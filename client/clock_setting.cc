// Setting the DOS clock and, on an AT-class machine, the CMOS clock to the
// local time of one time-code line, in the zone that line gives
// (line_time.h).
#include "client/clock_setting.h"

#include "client/console_output.h"
#include "client/time_code.h"
#include "common/clocks_after_setting.h"
#include "machine/packed_bcd.h"

namespace chronex {
namespace {

// The DOS clock to the line's local second, with the kComputerClockSetHundredths a
// DOS PC adds (the Linux PC sets the true moment instead). False when refused.
bool set_dos_clock(DosClock& dos, const LineTime& line) {
  const ReceivedTime& time = line.local;
  return dos.dos_set_clock({1900 + time.year, time.month, time.day},
                           {time.hour, time.minute, time.second, kComputerClockSetHundredths},
                           line.arrival.monotonic_ns);
}

// The CMOS clock, in packed BCD, with the century that matches the year and
// the daylight-saving option byte. False when refused.
bool set_cmos_clock(CmosClock& cmos, const LineTime& line, uint8_t daylight_saving) {
  const ReceivedTime& time = line.local;
  const RtcTime rtc_time{to_bcd(time.hour), to_bcd(time.minute), to_bcd(time.second)};
  const RtcDate rtc_date{to_bcd(time.year >= 100 ? 20 : 19), to_bcd(time.year % 100),
                         to_bcd(time.month), to_bcd(time.day)};
  return cmos.rtc_set_clock(rtc_date, rtc_time, daylight_saving, line.arrival.monotonic_ns);
}

}  // namespace

void set_clocks(const ClockActions& actions, const MeasuredLines& measured,
                UnmeasuredSetting& unmeasured, const TimedLine& line) {
  Console& console = actions.console;
  Outcome& outcome = actions.outcome;
  if (!line.time) {
    print(console, "\n No time code in line; clocks not set.");
    time_code_reason(console, actions.config, "clocks not set", line.verdict);
    return;
  }
  const LineTime& time = *line.time;
  const PcClocks& clocks = actions.clocks;
  name_zone_to(clocks.zone, time);
  bool any_set = set_dos_clock(clocks.dos, time);
  if (any_set) {
    print(console, "\n Computer clock set.");
    outcome.computer_set = true;
  } else {
    print(console, "\n Computer clock could not be set.");
    outcome.clock_not_set = true;
  }
  if (clocks.has_cmos) {
    const uint8_t daylight_saving = static_cast<uint8_t>(actions.config.dsflag & 0xFF);
    if (set_cmos_clock(clocks.cmos, time, daylight_saving)) {
      print(console, "\n CMOS clock set.");
      outcome.cmos_set = true;
      any_set = true;
    } else {
      print(console, "\n CMOS clock could not be set.");
      outcome.clock_not_set = true;
    }
  }
  unmeasured.made = any_set && time.on_time_mark != '#';
  say_late_setting(console, measured, unmeasured);
}

void say_late_setting(Console& console, const MeasuredLines& measured,
                      UnmeasuredSetting& unmeasured) {
  if (!unmeasured.made || unmeasured.said || !measured.service_measures()) return;
  unmeasured.said = true;
  report(console, Severity::kWarning,
         "the clocks were set from a line the service had not measured (it ended with \"*\", "
         "where the service's measured lines end with \"#\"): they are late by the telephone "
         "line's delay from the service.");
}

}  // namespace chronex
