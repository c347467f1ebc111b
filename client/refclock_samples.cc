#include "client/refclock_samples.h"

#include <string>

namespace chronex {
namespace {

void say(Client& client, const std::string& text) {
  client.pc.console_error("chronex: " + text + "\n");
}

// Seconds from 1900 to 1970: 70 years with 17 leap days.
constexpr int64_t kSeconds1900To1970 = (70 * 365 + 17) * 86400LL;

}  // namespace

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

void send_sample(Client& client) {
  SampleFeed& feed = client.samples;
  const TimeCodeVerdict& verdict = client.time_codes.last();
  if (!feed.on || !verdict.usable()) return;
  const ClockSample sample{seconds_since_1900(verdict.time) - kSeconds1900To1970,
                           client.pc.serial_arrival_ns(client.config.cmport)};
  std::string failure;
  if (!client.pc.refclock_send(sample, &failure) && !feed.failure_said) {
    say(client, "a sample for the reference clock could not be sent (" + failure +
                    "); the call goes on without it.");
    feed.failure_said = true;
  }
}

}  // namespace chronex
