// Setting the DOS clock and, on an AT-class machine, the CMOS clock to the
// local time of one time-code line.
//
// Before either clock is set, the local time that chronex.cfg's zone gives
// is checked against the PC's own zone: on Linux the system clock is an
// instant that the system's zone shows as local time, so the local time of
// another zone would put it hours off while the report said all was well.
#include "client/clock_setting.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/console.h"
#include "client/time_code.h"

namespace chronex {
namespace {

// Seconds from 1900-01-01 to 1970-01-01.
constexpr long long kUnixEpochSince1900 = 2'208'988'800LL;

// The DOS clock goes to the line's second plus 10 hundredths, times before
// dates. False when DOS refused either.
bool set_dos_clock(Client& client, const ReceivedTime& time) {
  const bool time_set = client.pc.dos_set_time({time.hour, time.minute, time.second, 10});
  const bool date_set = client.pc.dos_set_date({1900 + time.year, time.month, time.day});
  return time_set && date_set;
}

// The CMOS clock, in packed BCD, with the century that matches the year and
// the daylight-saving option of the settings. False when the BIOS refused
// either.
bool set_cmos_clock(Client& client, const ReceivedTime& time) {
  const RtcTime rtc_time{to_bcd(time.hour), to_bcd(time.minute), to_bcd(time.second)};
  const RtcDate rtc_date{to_bcd(time.year >= 100 ? 20 : 19), to_bcd(time.year % 100),
                         to_bcd(time.month), to_bcd(time.day)};
  const uint8_t daylight_saving = static_cast<uint8_t>(client.config.dsflag & 0xFF);
  const bool time_set = client.pc.rtc_set_time(rtc_time, daylight_saving);
  const bool date_set = client.pc.rtc_set_date(rtc_date);
  return time_set && date_set;
}

// "UTC-07:00", "UTC+05:30".
std::string offset_text(int minutes) {
  char text[16];
  std::snprintf(text, sizeof text, "UTC%c%02d:%02d", minutes < 0 ? '-' : '+',
                std::abs(minutes) / 60, std::abs(minutes) % 60);
  return text;
}

// True when the PC has no zone of its own, or its zone gives the same
// offset at this instant as the conversion did; otherwise reports the two.
bool zones_agree(Client& client, const ReceivedTime& utc, const ReceivedTime& local) {
  const long long utc_seconds = seconds_since_1900(utc);
  const int ours = static_cast<int>((seconds_since_1900(local) - utc_seconds) / 60);
  int system = 0;
  if (!client.pc.zone_offset(utc_seconds - kUnixEpochSince1900, &system) || system == ours) {
    return true;
  }
  reason(client,
         "clocks not set: chronex.cfg's zone (line 3, with the service's daylight-saving hour) "
         "gives %s at %02d-%02d-%02d %02d:%02d:%02d UTC, the system's zone %s; set TZ to the "
         "zone of chronex.cfg, or line 3 of chronex.cfg to the system's zone",
         offset_text(ours).c_str(), utc.year % 100, utc.month, utc.day, utc.hour, utc.minute,
         utc.second, offset_text(system).c_str());
  return false;
}

void report_not_set(Client& client) {
  print(client, "\n Computer clock could not be set.");
  if (client.config.atflag != 0) print(client, "\n CMOS clock could not be set.");
  client.outcome.clock_not_set = true;
}

}  // namespace

void set_clocks(Client& client, const TimeCodeVerdict& verdict) {
  if (!verdict.usable()) {
    print(client, "\n No time code in line; clocks not set.");
    time_code_reason(client, "clocks not set", verdict);
    return;
  }
  ReceivedTime time = verdict.time;
  to_local_time(time, client.config.utcdif, client.config.dsflag);
  if (!zones_agree(client, verdict.time, time)) {
    report_not_set(client);
    return;
  }
  if (set_dos_clock(client, time)) {
    print(client, "\n Computer clock set.");
  } else {
    print(client, "\n Computer clock could not be set.");
    client.outcome.clock_not_set = true;
  }
  if (client.config.atflag == 0) return;
  if (set_cmos_clock(client, time)) {
    print(client, "\n CMOS clock set.");
  } else {
    print(client, "\n CMOS clock could not be set.");
    client.outcome.clock_not_set = true;
  }
}

uint8_t to_bcd(int value) {
  const int tens = value / 10;
  const int units = value - 10 * tens;
  return static_cast<uint8_t>((16 * tens + units) & 0xFF);
}

}  // namespace chronex
