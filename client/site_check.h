// chronex --check: everything a call would use, looked at before the first
// call, and nothing dialled. On standard output, in plain words and in the
// order a call meets them: the environment (the feed, CHRONEX_MODEM_INIT,
// CHRONEX_CALL_SECONDS), chronex.cfg, the serial device behind its port
// (whether it is one a call may use, and whether it can be opened, locked
// and set up, and shows the modem's signals), the clocks (read, and
// whether they could be set), the printer port, the feed, and the files a
// call writes. A problem is said where it is found, with what to change;
// the check goes on to the end, so that one run shows them all.
//
// Nothing is sent down the line, no clock set, no printer port written, no
// sample fed, and neither chronex.dif nor chronex.state is made or changed.
// The serial device is opened, locked and set up, as a call does before it
// dials, and then released; a device that nobody may use as a modem (the
// system's console) is not even opened.
//
// The status is the one a call would end with: 0 only when a call could
// work; otherwise the first of the statuses that would end a call before it
// dials (7, 3, 6, 1, in that order), or else the one it would end with
// after its hang-up (2, 5, 4). The run ends with a summary line on standard
// error, "chronex: check: a call could work" or "chronex: check: a call
// would end with status N: WHY".
#ifndef CHRONEX_CLIENT_SITE_CHECK_H_
#define CHRONEX_CLIENT_SITE_CHECK_H_

#include "client/call_extras.h"
#include "machine/machine.h"

namespace chronex {

// Checks the site on `machine`, with the environment's values in `extras`
// and the settings it reads from chronex.cfg, and returns the status.
[[nodiscard]] int check_site(const Machine& machine, const CallExtras& extras);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_SITE_CHECK_H_
