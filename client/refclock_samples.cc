/*
 * Decides whether a call may feed a time daemon's reference clock, offers it samples line by line
 * and judges the result at the end. start_samples has to run first, because it sets the name and
 * the on flag that the later steps rely on. send_sample then keeps its counts in the same
 * SampleFeed, and finish_samples looks at the count of samples sent.
 */
#include "client/refclock_samples.h"

#include <string>

#include "client/console_output.h"

namespace chronex {

namespace {

// Why a call with `config` can give a feed no sample, with what to change;
// nullptr when it can.
const char* refusal(const Configuration& config) {
  // Tested before the clock setting, so a configuration with both obstacles is told only about the
  // speed.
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
  return nullptr;
}

}  // namespace

Status feed_possible(const Configuration& config, const std::string& name) {
  const char* why = refusal(config);
  if (why == nullptr) return ok_status();
  return Failure{"CHRONEX_REFCLOCK=" + name + " is set, but " + why};
}

Status start_samples(ReferenceClock& refclock, const Configuration& config, SampleFeed& feed) {
  feed.name = refclock.refclock_name();
  // Stays off on both early returns below, so a call without a feed or with a refused one sends
  // nothing.
  feed.on = false;
  if (feed.name.empty()) return ok_status();
  const Status possible = feed_possible(config, feed.name);
  if (!possible.ok()) return Failure{possible.failure().why + "; nothing dialed"};
  feed.on = true;
  return ok_status();
}

void send_sample(ReferenceClock& refclock, Console& console, const MeasuredLines& measured,
                 SampleFeed& feed, const TimedLine& line) {
  if (!feed.on) return;
  if (measured.found_unmeasured()) {
    report(console, Severity::kWarning,
           "the service marks none of its lines as measured (\"#\"): its samples are late by "
           "the telephone line's one-way delay, and show the clock that much fast. Measure it "
           "once against a good NTP server (the clock kept right, the samples' offset in "
           "chrony's refclocks log) and give it to chrony, positive, as the offset on the "
           "refclock line: \"offset 0.060\" for 60 ms.");
  }
  // Comes after the warning above, which therefore does not depend on this line having a time
  // code.
  if (!line.time || !measured.trusted()) return;
  const ClockSample sample{unix_seconds(line.time->utc), line.time->arrival.system_ns};
  const Status sent = refclock.refclock_send(sample);
  if (sent.ok()) {
    ++feed.sent;
    return;
  }
  // A failure leaves the feed on, so later lines are still offered: with 14 failing samples, lost
  // reaches 14 but the message appears once.
  ++feed.lost;
  if (!feed.failure_said) {
    report(console, Severity::kWarning,
           "a sample for the reference clock could not be sent (%s); the call goes on without it.",
           sent.failure().why.c_str());
    feed.failure_said = true;
  }
}

void finish_samples(Console& console, const SampleFeed& feed, Outcome& outcome) {
  // One sample sent is enough, whatever was lost; a feed that is off leaves the outcome untouched.
  if (!feed.on || feed.sent > 0) return;
  reason(console, "not one sample reached the reference clock %s in this call", feed.name.c_str());
  outcome.action_missed = true;
}

}  // namespace chronex
