// chronex: one call to the time service, from the command line to hang-up.
#ifndef CHRONEX_CLIENT_CHRONEX_H_
#define CHRONEX_CLIENT_CHRONEX_H_

#include "platform/pc.h"

namespace chronex {

// Exit statuses after a call that was hung up normally, besides 0 when every
// action chronex.cfg asked for was done. When several apply, 2 goes before
// 5, and 5 before 4.
inline constexpr int kExitLogLost = 2;      // chronex.dif not opened, or its line not written
inline constexpr int kExitNoTimeCode = 4;   // an action went without a usable time code
inline constexpr int kExitClockNotSet = 5;  // a clock refused its setting
// Before any call: CHRONEX_REFCLOCK names no reference clock.
inline constexpr int kExitBadRefclock = 7;

// Runs chronex on `pc` with its command line and returns the exit status:
// 0 when no connection was made, 1 when the modem shows no CTS or DSR, 3
// after a fatal stop, 6 when another process holds the serial device,
// 128 + N after stop signal N (the call ended early), and after a call that
// was hung up normally 0, 2, 5 or 4 as above.
int run_chronex(Pc& pc, int argc, const char* const argv[]);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CHRONEX_H_
