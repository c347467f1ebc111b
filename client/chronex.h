// chronex: one call to the time service, from the command line to hang-up.
#ifndef CHRONEX_CLIENT_CHRONEX_H_
#define CHRONEX_CLIENT_CHRONEX_H_

#include "platform/pc.h"

namespace chronex {

// Exit status when the difference log could not be written to the end.
inline constexpr int kExitLogLost = 2;

// Runs chronex on `pc` with its command line and returns the exit status:
// 0 after a call that was hung up and when no connection was made,
// 1 when the modem shows no CTS or DSR, 2 when chronex.dif could not be
// written, 3 after a fatal stop.
int run_chronex(Pc& pc, int argc, const char* const argv[]);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CHRONEX_H_
