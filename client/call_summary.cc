/*
 * Turns a run's account and exit status into one line of text and writes it to the console. The
 * form depends on how far the call came: no connection, no call, a call cut short, or one hung up
 * normally. Only the last goes on to the clocks, the log and why the lines ended. The account is
 * only read, so a summary can be made before the hang-up.
 */
#include "client/call_summary.h"

#include "client/call_length.h"
#include "client/console_output.h"
#include "client/exit_status.h"
#include "common/time_units.h"

namespace chronex {
namespace {

std::string counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string clocks_done(const RunAccount& account) {
  const Configuration& config = account.config;
  const Outcome& outcome = account.outcome;
  // Settings are tested before outcomes: with hs and setclk both 0, the text names 300 bit/s.
  if (config.hs == 0) return "clocks not set (300 bit/s)";
  if (config.setclk == 0) return "clocks not set (d)";
  if (outcome.setting_missed) return "clocks not set (no usable time code)";
  if (outcome.clock_not_set) return "a clock refused its setting";
  return "clocks set";
}

std::string log_done(const RunAccount& account) {
  const Outcome& outcome = account.outcome;
  // Must precede the log_on test: a log that could not be opened leaves log_on off and would read
  // as "no log".
  if (outcome.log_failed) return "log not written";
  if (!account.run.log_on) return "no log";
  if (outcome.log_missed) return "log not written (no usable time code)";
  if (outcome.log_without_clock) return "log not written (clock not read)";
  return "log written";
}

// What came in: the lines, and the samples when there is a feed.
std::string received(const RunAccount& account) {
  std::string text = counted(account.outcome.lines, "line", "lines");
  const SampleFeed& feed = account.samples;
  if (!feed.on) return text;
  text += ", " + counted(feed.sent, "sample", "samples") + " to " + feed.name;
  if (feed.lost > 0) text += " (" + std::to_string(feed.lost) + " lost)";
  return text;
}

// Why the service's lines stopped, when a read of them failed.
std::string ending(const RunAccount& account) {
  switch (account.outcome.line_end) {
    case LineEnd::kSilence:
      return ", ended: the service fell silent";
    case LineEnd::kCarrierLost:
      return ", ended: carrier lost";
    case LineEnd::kTimeUp:
      return ", ended: " + std::string(kCallSecondsVariable) + "=" + account.call_seconds +
             " reached";
    case LineEnd::kNone:
      break;
  }
  return "";
}

}  // namespace

int64_t run_seconds(int64_t started_us, int64_t now_us) {
  // Half a second added before the integer division rounds to the nearest: 1,499,999 us gives 1,
  // 1,500,000 us gives 2.
  return (now_us - started_us + kMicrosPerSecond / 2) / kMicrosPerSecond;
}

std::string call_summary(const RunAccount& account, int status) {
  const Outcome& outcome = account.outcome;
  // Status 130 gives signal 2; any status up to the base gives 0, meaning no signal.
  const int signal = status > kExitSignalBase ? status - kExitSignalBase : 0;
  if (status == kExitNoConnection) return "no connection: " + outcome.why;
  if (!account.progress.connected) {
    if (signal != 0) return "no call: stopped by signal " + std::to_string(signal);
    return "no call: " + outcome.why;
  }
  const std::string length = std::to_string(account.length_s) + " s";
  // hung_up is set only once the normal hang-up has returned, so a signal during it still reads as
  // a stopped call.
  if (!outcome.hung_up) {
    const std::string stop =
        signal != 0 ? "call stopped by signal " + std::to_string(signal) : "call ended early";
    return stop + " after " + length + ": " + received(account);
  }
  std::string text = "call of " + length + ": " + received(account) + ", " + clocks_done(account) +
                     ", " + log_done(account);
  // At 300 bit/s there is no time code to compare by design.
  if (outcome.comparison_missed && account.config.hs == 1) text += ", clocks not compared";
  if (outcome.clock_unread) text += ", a clock could not be read";
  return text + ending(account);
}

void report_summary(Console& console, int status, const std::string& summary) {
  // The summary goes in through "%s" because it can quote outside text, in which a percent sign
  // would act as a format.
  report(console, status == 0 ? Severity::kInfo : Severity::kError, "%s", summary.c_str());
}

}  // namespace chronex
