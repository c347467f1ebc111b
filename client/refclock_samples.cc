#include "client/refclock_samples.h"

#include <string>

namespace chronex {
namespace {

void say(Client& client, const std::string& text) {
  client.pc.console_error("chronex: " + text + "\n");
}

// Days from 1970-01-01 to a date of the Gregorian calendar.
int64_t days_from_civil(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

}  // namespace

int64_t unix_seconds_of(const ReceivedTime& utc) {
  return days_from_civil(1900 + utc.year, utc.month, utc.day) * 86400 + utc.hour * 3600 +
         utc.minute * 60 + utc.second;
}

void start_samples(Client& client) {
  SampleFeed& feed = client.samples;
  feed.on = false;
  if (!client.pc.refclock_present()) return;
  const Configuration& config = client.config;
  if (config.hs != 1) {
    say(client, "no samples for the reference clock: at 300 bit/s the time code has no date.");
  } else if (config.setclk == 1) {
    say(client,
        "no samples for the reference clock: this call sets the computer clock itself, and "
        "the time daemon's samples would not survive the step. Let the daemon alone keep "
        "the clock: answer d (set disable) to chroncfg's question on setting the clocks.");
  } else {
    feed.on = true;
  }
}

void send_sample(Client& client, const ReceivedTime& utc) {
  SampleFeed& feed = client.samples;
  if (!feed.on) return;
  const ClockSample sample{unix_seconds_of(utc), client.pc.serial_arrival_ns(client.config.cmport)};
  std::string failure;
  if (!client.pc.refclock_send(sample, &failure) && !feed.failure_said) {
    say(client, "a sample for the reference clock could not be sent (" + failure +
                    "); the call goes on without it.");
    feed.failure_said = true;
  }
}

}  // namespace chronex
