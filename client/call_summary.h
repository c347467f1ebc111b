// The one line on standard error that ends every run of chronex (beyond
// --help and --version), so that a log or the journal tells what each call
// achieved without reading its dozens of lines. The wording is stable, for
// scripts and for the journal's readers:
//
//   chronex: call of S s: L lines[, N samples to FEED[ (M lost)]], CLOCKS, LOG[,
//            clocks not compared][, ended: END]
//   chronex: call stopped by signal N after S s: L lines[, N samples to FEED]
//   chronex: no connection: WHAT   (exit status 8: BUSY, NO CARRIER, ...)
//   chronex: no call: WHY          (stopped before a connection)
//
// CLOCKS is "clocks set", "clocks not set (d)" (chronex.cfg asks for none),
// "clocks not set (300 bit/s)", "clocks not set (no usable time code)" or "a
// clock refused its setting"; LOG is "log written", "no log", "log not
// written" (chronex.dif could not be opened or written) or "log not written
// (no usable time code)". S counts the whole run, in seconds; L the lines
// with a time code or text that the service sent. END says why a call whose
// reading of lines failed ended: "the service fell silent" (the way every
// call with pulses on ends without a time limit), "carrier lost" or
// "CHRONEX_CALL_SECONDS=N reached".
//
// The line is news (priority 6 on the journal) after a run that ends with
// status 0, and an error otherwise.
#ifndef CHRONEX_CLIENT_CALL_SUMMARY_H_
#define CHRONEX_CLIENT_CALL_SUMMARY_H_

#include <cstdint>
#include <string>

#include "client/client.h"
#include "client/configuration.h"
#include "machine/console.h"

namespace chronex {

// What the end of a run tells of it, in the summary and in chronex.state
// (state_record.h): its settings, how far the call came, what it learned,
// what became of it and of its feed, and how long it has lasted.
struct RunAccount {
  const Configuration& config;
  const RunState& run;
  const CallProgress& progress;
  const Outcome& outcome;
  const SampleFeed& samples;
  const std::string& call_seconds;  // CHRONEX_CALL_SECONDS as it was set
  int64_t length_s;                 // the whole run until now (run_seconds)
};

// The length of a run that started at `started_us` and stands at `now_us`
// on the steady clock, in whole seconds, rounded to the nearest.
[[nodiscard]] int64_t run_seconds(int64_t started_us, int64_t now_us);

// The summary's text, without "chronex: ", for a run that ends with `status`.
[[nodiscard]] std::string call_summary(const RunAccount& account, int status);

// Writes `summary`, the text for a run that ended with `status`.
void report_summary(Console& console, int status, const std::string& summary);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CALL_SUMMARY_H_
