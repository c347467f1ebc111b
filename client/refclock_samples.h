// Samples for a time daemon's reference clock: every line of the call with a
// usable time code hands the daemon the service's UTC second and the system
// clock's time at which the line's on-time character arrived, so the daemon
// (chrony) can discipline the clock far finer than a once-a-call setting.
//
// Samples only go out at 1200 bit/s, where the time code has a date, and not
// in a call that sets the computer clock itself: the daemon disciplines that
// clock, and samples taken across a step contradict each other. A feed set
// up for a call that could give it nothing is refused before dialing, with
// status 7: paying for a call that feeds nobody would look like one that
// worked. A feed that fails is said once at its first failure, and the call
// goes on; when not one sample reached it, the call ends with status 4.
//
// Only the lines the service has measured give samples (measured_lines.h).
// A service found never to measure still feeds the daemon; that its
// samples are late by the line's one-way delay, and what to do about it, is
// said once.
#ifndef CHRONEX_CLIENT_REFCLOCK_SAMPLES_H_
#define CHRONEX_CLIENT_REFCLOCK_SAMPLES_H_

#include <string>

#include "client/client.h"
#include "client/configuration.h"
#include "client/line_time.h"
#include "client/measured_lines.h"
#include "common/result.h"
#include "machine/console.h"
#include "machine/reference_clock.h"

namespace chronex {

// Whether a call with chronex.cfg's `config` can give the feed `name` any
// sample. Fails, with what to change, at 300 bit/s and in a call that sets
// the clocks.
[[nodiscard]] Status feed_possible(const Configuration& config, const std::string& name);

// Decides, once the configuration is read, whether this call sends samples
// to `refclock`, in `feed`. Fails, with the reason for the summary, when a
// feed is set up for a call that can give none: the run then ends with
// kExitBadEnvironment before it dials.
[[nodiscard]] Status start_samples(ReferenceClock& refclock, const Configuration& config,
                                   SampleFeed& feed);

// Sends the sample of the line just read when its time code is usable and
// `measured` trusts it: its UTC second as received (before any conversion
// to local time) and the arrival of its on-time character by the system
// clock. What the feed's samples need said goes to `console`.
void send_sample(ReferenceClock& refclock, Console& console, const MeasuredLines& measured,
                 SampleFeed& feed, const TimedLine& line);

// After the hang-up: a feed that took not one sample is an action missed,
// marked in `outcome`, and said so.
void finish_samples(Console& console, const SampleFeed& feed, Outcome& outcome);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_REFCLOCK_SAMPLES_H_
