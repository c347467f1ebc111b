// chronex: one call to the time service, from the command line to hang-up.
#ifndef CHRONEX_CLIENT_CHRONEX_H_
#define CHRONEX_CLIENT_CHRONEX_H_

#include <string>

#include "client/exit_status.h"
#include "machine/machine.h"

namespace chronex {

// What the environment adds to a call, besides the machine.
struct CallExtras {
  // CHRONEX_MODEM_INIT as it was set (modem_init.h); empty: none. A value
  // that is no command stops the run before it starts.
  std::string modem_init;
  // CHRONEX_CALL_SECONDS as it was set (call_length.h); empty: none. A value
  // that is no length stops the run before it starts.
  std::string call_seconds;
};

struct Client;
struct Configuration;

// The call's settings: chronex.cfg read into `settings` (the record
// client.config refers to), its notices shown, the run state set from it and
// chronex.dif opened when it asks for it; a malformed chronex.cfg then ends
// the run through abnormal_end.
void take_settings(Client& client, Configuration& settings);

// Runs chronex on `machine` with its command line and returns the exit status
// (exit_status.h). Every run that goes beyond --help, --version or --status
// ends with one summary line on standard error (call_summary.h); --check
// checks the site instead of calling (site_check.h), --status shows its
// state (site_status.h).
[[nodiscard]] int run_chronex(const Machine& machine, int argc, const char* const argv[],
                              const CallExtras& extras = {});

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CHRONEX_H_
