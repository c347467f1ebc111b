#include "client/refclock_samples.h"

#include <string>

#include "client/console_output.h"
#include "client/exit_status.h"

namespace chronex {
namespace {

[[noreturn]] void refuse_feed(Client& client, const std::string& why) {
  end_program(
      client, kExitBadEnvironment,
      "CHRONEX_REFCLOCK=" + client.samples.name + " is set, but " + why + "; nothing dialed");
}

}  // namespace

std::string feed_refusal(const Configuration& config) {
  if (config.hs != 1) {
    return "at 300 bit/s the time code has no date, so the call could give it no sample: "
           "answer 1200 bit/s to chroncfg's question on the speed (h in column 3 of line "
           "2 of chronex.cfg), or unset CHRONEX_REFCLOCK";
  }
  if (config.setclk == 1) {
    return "this call sets the computer clock itself, and the clock cannot have two "
           "masters: answer d to chroncfg's question on setting the clocks (d in column 5 "
           "of line 2 of chronex.cfg), or unset CHRONEX_REFCLOCK";
  }
  return "";
}

void start_samples(Client& client) {
  SampleFeed& feed = client.samples;
  feed.name = client.machine.refclock.refclock_name();
  feed.on = false;
  if (feed.name.empty()) return;
  const std::string refusal = feed_refusal(client.config);
  if (!refusal.empty()) refuse_feed(client, refusal);
  feed.on = true;
}

void send_sample(Client& client, const TimedLine& line) {
  SampleFeed& feed = client.samples;
  if (!feed.on) return;
  if (client.measured.found_unmeasured()) {
    report(client, Severity::kWarning,
           "the service marks none of its lines as measured (\"#\"): its samples are late by "
           "the telephone line's one-way delay, and show the clock that much fast. Measure it "
           "once against a good NTP server (the clock kept right, the samples' offset in "
           "chrony's refclocks log) and give it to chrony, positive, as the offset on the "
           "refclock line: \"offset 0.060\" for 60 ms.");
  }
  if (!line.time || !client.measured.trusted()) return;
  const ClockSample sample{unix_seconds(line.time->utc), line.time->arrival.system_ns};
  const Status sent = client.machine.refclock.refclock_send(sample);
  if (sent.ok()) {
    ++feed.sent;
    return;
  }
  ++feed.lost;
  if (!feed.failure_said) {
    report(client, Severity::kWarning,
           "a sample for the reference clock could not be sent (%s); the call goes on without it.",
           sent.failure().why.c_str());
    feed.failure_said = true;
  }
}

void finish_samples(Client& client) {
  const SampleFeed& feed = client.samples;
  if (!feed.on || feed.sent > 0) return;
  reason(client, "not one sample reached the reference clock %s in this call", feed.name.c_str());
  client.outcome.action_missed = true;
}

}  // namespace chronex
