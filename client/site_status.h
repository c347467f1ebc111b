// chronex --status: the state of the site, from chronex.state in the
// current folder (common/site_state.h), on standard output: the last call's
// time, how long ago, its outcome and summary, and the last offsets
// logged. Nothing is opened but that file, nothing dialled or written.
#ifndef CHRONEX_CLIENT_SITE_STATUS_H_
#define CHRONEX_CLIENT_SITE_STATUS_H_

#include "machine/machine.h"

namespace chronex {

// Shows the state and returns the exit status: the last call's, so that a
// script can tell a site whose last call failed; kExitFatal when there is no
// state to show.
[[nodiscard]] int show_site_status(const Machine& machine);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_SITE_STATUS_H_
