// Setting the DOS clock and, on an AT-class machine, the CMOS clock to the
// local time of one time-code line, in the zone that line gives
// (line_time.h).
#include "client/clock_setting.h"

#include "client/console_output.h"
#include "client/time_code.h"
#include "common/clock_setting.h"
#include "machine/packed_bcd.h"

namespace chronex {
namespace {

// The DOS clock goes to the line's second plus kComputerClockSetHundredths,
// times before dates. False when DOS refused either.
bool set_dos_clock(DosClock& dos, const ReceivedTime& time) {
  const bool time_set =
      dos.dos_set_time({time.hour, time.minute, time.second, kComputerClockSetHundredths});
  const bool date_set = dos.dos_set_date({1900 + time.year, time.month, time.day});
  return time_set && date_set;
}

// The CMOS clock, in packed BCD, with the century that matches the year and
// the daylight-saving option byte. False when the BIOS refused either.
bool set_cmos_clock(CmosClock& cmos, const ReceivedTime& time, uint8_t daylight_saving) {
  const RtcTime rtc_time{to_bcd(time.hour), to_bcd(time.minute), to_bcd(time.second)};
  const RtcDate rtc_date{to_bcd(time.year >= 100 ? 20 : 19), to_bcd(time.year % 100),
                         to_bcd(time.month), to_bcd(time.day)};
  const bool time_set = cmos.rtc_set_time(rtc_time, daylight_saving);
  const bool date_set = cmos.rtc_set_date(rtc_date);
  return time_set && date_set;
}

}  // namespace

void set_clocks(Client& client, const TimedLine& line) {
  if (!line.time) {
    print(client, "\n No time code in line; clocks not set.");
    time_code_reason(client, "clocks not set", line.verdict);
    return;
  }
  const ReceivedTime& time = line.time->local;
  const PcClocks clocks = client.clocks();
  name_zone_to(clocks.zone, *line.time);
  if (set_dos_clock(clocks.dos, time)) {
    print(client, "\n Computer clock set.");
    client.outcome.computer_set = true;
  } else {
    print(client, "\n Computer clock could not be set.");
    client.outcome.clock_not_set = true;
  }
  if (!clocks.has_cmos) return;
  const uint8_t daylight_saving = static_cast<uint8_t>(client.config.dsflag & 0xFF);
  if (set_cmos_clock(clocks.cmos, time, daylight_saving)) {
    print(client, "\n CMOS clock set.");
    client.outcome.cmos_set = true;
  } else {
    print(client, "\n CMOS clock could not be set.");
    client.outcome.clock_not_set = true;
  }
}

}  // namespace chronex
