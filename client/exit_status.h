// The exit statuses of chronex, one for each kind of end, so that a
// scheduler can tell a failed call from a good one and retry. The README's
// table and chronex(8) list them.
#ifndef CHRONEX_CLIENT_EXIT_STATUS_H_
#define CHRONEX_CLIENT_EXIT_STATUS_H_

namespace chronex {

// Before any call.
inline constexpr int kExitNoModemSignals = 1;  // a modem that is to dial shows no CTS or DSR
inline constexpr int kExitFatal = 3;           // a syntax error in chronex.cfg, a silent modem
inline constexpr int kExitDeviceLocked = 6;    // another process holds the serial device
// A value that cannot be used: CHRONEX_REFCLOCK names no feed, or asks for
// samples of a call that can give none (one that sets the clocks, or runs at
// 300 bit/s); CHRONEX_MODEM_INIT is no command line (modem_init.h).
inline constexpr int kExitBadEnvironment = 7;

// Dialed, but no connection: BUSY, NO CARRIER, NO DIALTONE, NO ANSWER,
// ERROR, no answer to the dial at all, or manual dialing answered "n".
inline constexpr int kExitNoConnection = 8;

// After a call that was hung up normally, besides 0 when every action
// chronex.cfg asked for was done. When several apply, 2 goes before 5, and 5
// before 4.
inline constexpr int kExitLogLost = 2;      // chronex.dif not opened, or its line not written
inline constexpr int kExitNoTimeCode = 4;   // an action went without a usable time code
inline constexpr int kExitClockNotSet = 5;  // a clock refused its setting, or could not be read

// Ended by stop signal N: this plus N.
inline constexpr int kExitSignalBase = 128;

// What a run that ended with `status` did, in a few words for a person
// ("it did all chronex.cfg asked for", "no connection"): for the check and
// the state of the site.
[[nodiscard]] const char* status_meaning(int status);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_EXIT_STATUS_H_
