// Opening and closing the call: the checks before dialing, dialing through
// the modem or by hand, and hanging up. All of it goes through the call's
// ModemLine, and what it prints goes to the line's console; each function
// takes of the rest of the run only what it reads or changes.
#ifndef CHRONEX_CLIENT_DIALING_H_
#define CHRONEX_CLIENT_DIALING_H_

#include <string>

#include "client/client.h"
#include "client/exit_status.h"
#include "common/result.h"

namespace chronex {

// Whether chronex.cfg has the user dial by hand (M behind ATD).
[[nodiscard]] bool dials_by_hand(const Configuration& config);
// Whether it has the modem dial by tone or pulse (T, P): only such a modem
// must show CTS and DSR before it dials.
[[nodiscard]] bool dials_by_tone_or_pulse(const Configuration& config);

// Takes chronex.cfg's serial port for `line`, locks its device (ending the
// run, with nothing sent, when another process holds it), sets the port up
// for the service's speed, refuses to dial (ending the run) when a tone- or
// pulse-dialing modem shows no CTS or DSR, and probes the printer port when
// `run` wants pulses: the port it finds is the one pulsed, and without one
// pulses are off. A run ended here has its reason in `outcome.why`.
void predial_check(ModemLine& line, IoPorts& ports, const Configuration& config,
                   CallProgress& progress, RunState& run, Outcome& outcome);

// Resets and sets up the modem, with the site's `modem_init` after the
// built-in initialisation when it is not empty, and dials, or has the user
// dial by hand; `progress` says when the call was dialled and whether it
// connected. Ok when connected; otherwise the failure names the modem's
// answer or the user's, for the summary. A modem that does not answer while
// `echo` is 1 ends the run through abnormal_end, its reason in
// `outcome.why`.
[[nodiscard]] Status dial_service(ModemLine& line, const Configuration& config,
                                  const std::string& modem_init, CallProgress& progress,
                                  Outcome& outcome);

// Tells the service the call ends, then (unless the user dialled) brings the
// modem back to command mode, hangs up and resets it.
void hang_up(ModemLine& line, const Configuration& config);

// Ends the call at once on a stop signal, as far as `progress` says it has
// come: the "%" to a service on line; then for a modem that dialled, DTR
// dropped for half a second, the escape (when connected) and "ATH", with
// the guard times the modem needs, a few seconds in all. After manual
// dialing only the "%". From here on the line is ending: no further stop
// signal cuts its waits short.
void hang_up_quickly(ModemLine& line, const CallProgress& progress);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_DIALING_H_
