// Opening and closing the call: the checks before dialing, dialing through
// the modem or by hand, and hanging up.
#ifndef CHRONEX_CLIENT_DIALING_H_
#define CHRONEX_CLIENT_DIALING_H_

#include "client/client.h"
#include "client/exit_status.h"
#include "common/result.h"

namespace chronex {

// Whether chronex.cfg has the user dial by hand (M behind ATD).
[[nodiscard]] bool dials_by_hand(const Configuration& config);
// Whether it has the modem dial by tone or pulse (T, P): only such a modem
// must show CTS and DSR before it dials.
[[nodiscard]] bool dials_by_tone_or_pulse(const Configuration& config);

// Locks the serial device (ending the run, with nothing sent, when another
// process holds it), sets the port up for the service's speed, refuses to
// dial (ending the run) when a tone- or pulse-dialing modem shows no CTS or
// DSR, and probes the printer port when pulses are wanted.
void predial_check(Client& client);

// Resets and sets up the modem and dials, or has the user dial by hand.
// Ok when connected; otherwise the failure names the modem's answer or the
// user's, for the summary. A modem that does not answer while `echo` is 1
// ends the run through abnormal_end.
[[nodiscard]] Status dial_service(Client& client);

// Tells the service the call ends, then (unless the user dialled) brings the
// modem back to command mode, hangs up and resets it.
void hang_up(Client& client);

// Ends the call at once on a stop signal, as far as it has come: the "%"
// to a service on line; then for a modem that dialled, DTR dropped for half
// a second, the escape (when connected) and "ATH", with the guard times
// the modem needs, a few seconds in all. After manual dialing only the "%".
void hang_up_quickly(Client& client);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_DIALING_H_
