// Console output of the client and the ways a run ends early.
#ifndef CHRONEX_CLIENT_CONSOLE_OUTPUT_H_
#define CHRONEX_CLIENT_CONSOLE_OUTPUT_H_

#include <string>

#include "client/client.h"

namespace chronex {

// Formatted output to standard output, as printf.
void print(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One line on standard error, "chronex: " and the formatted text, of
// `severity`: the reason behind a failure that standard output reports in its
// own fixed words, or that it does not report at all, and the call's summary.
// Everything the client says on standard error passes here or through
// abnormal_end to the machine's one reporter (machine/console.h), which
// builds the line and says it once, and on the journal with its priority.
void report(Console& console, Severity severity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// An error: report with Severity::kError.
void reason(Console& console, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The reason behind an action not done for want of a usable time code:
// "chronex: ", what was not done, ": " and what was wrong with the line. The
// 300 bit/s service sends no time code by design, so there its absence goes
// without a word.
void time_code_reason(Console& console, const Configuration& config, const char* not_done,
                      const TimeCodeVerdict& verdict);

// Text received from the modem or the service, or read from chronex.cfg,
// made safe to show: control characters other than CR, LF and TAB in caret
// notation (ESC as ^[, DEL as ^?), and bytes with the eighth bit set as "M-"
// and their seven-bit self (0x9B as M-^[, 0xE9 as M-i), so that nobody on
// the line or in the file can drive the user's terminal. Stops at the first
// zero byte.
[[nodiscard]] std::string shown(const char* received);

// The same for text quoted inside one line of standard error (the summary):
// CR, LF and TAB in caret notation too, so that the line stays one line.
[[nodiscard]] std::string shown_in_one_line(const char* received);

// Results and their reasons come back as values (common/result.h); these two
// are thrown because here the written flow itself jumps: a fatal error, a
// refusal or a stop signal ends the run from as deep as a wait for one byte,
// past every step in between, to the one way out that closes the files,
// says the summary and releases the line. Passing them up as values would
// add a check after every read and send of the call.
//
// Thrown to end the run with an exit status; run_chronex catches it, closes
// the open files and returns the status.
struct ProgramEnd {
  int status;
};

// Thrown when a stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) asks the run to end;
// run_chronex ends the call as a hang-up would and returns 128 + `signal`.
struct StopRequest {
  int signal;
};

// Ends the run through the normal exit (files flushed and closed), before a
// call was made or when none could be; `why` goes to outcome.why, for the
// summary on standard error ("the modem shows no CTS", "BUSY").
[[noreturn]] void end_program(Outcome& outcome, int status, const std::string& why);

// The fatal stop: "Abnormal program termination" and CR LF on standard error,
// exit status 3. The caller has printed its own message first; `why` says
// it again for the summary.
[[noreturn]] void abnormal_end(Console& console, Outcome& outcome, const std::string& why);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CONSOLE_OUTPUT_H_
