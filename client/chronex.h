// chronex: one call to the time service, from the command line to hang-up.
#ifndef CHRONEX_CLIENT_CHRONEX_H_
#define CHRONEX_CLIENT_CHRONEX_H_

#include "client/exit_status.h"
#include "platform/pc.h"

namespace chronex {

// Runs chronex on `pc` with its command line and returns the exit status
// (exit_status.h). Every run that goes beyond --help or --version ends with
// one summary line on standard error (call_summary.h).
int run_chronex(Pc& pc, int argc, const char* const argv[]);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CHRONEX_H_
