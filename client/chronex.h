// chronex: one call to the time service, from the command line to hang-up.
#ifndef CHRONEX_CLIENT_CHRONEX_H_
#define CHRONEX_CLIENT_CHRONEX_H_

#include "client/call_extras.h"
#include "client/client.h"
#include "client/configuration.h"
#include "client/exit_status.h"
#include "common/file_owners.h"
#include "machine/console.h"
#include "machine/machine.h"

namespace chronex {

// The call's settings: chronex.cfg read into `settings` (the record
// client.config refers to), its notices shown on `console`, `run` set from
// it (keeping the dump asked for) and chronex.dif opened into `log` when it
// asks for it; a malformed chronex.cfg then ends the run through
// abnormal_end, with its reason in `outcome`.
void take_settings(Console& console, Configuration& settings, RunState& run, UniqueFile& log,
                   Outcome& outcome);

// Runs chronex on `machine` with its command line and returns the exit status
// (exit_status.h). Every run that goes beyond --help, --version or --status
// ends with one summary line on standard error (call_summary.h); --check
// checks the site instead of calling (site_check.h), --status shows its
// state (site_status.h).
[[nodiscard]] int run_chronex(const Machine& machine, int argc, const char* const argv[],
                              const CallExtras& extras = {});

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CHRONEX_H_
