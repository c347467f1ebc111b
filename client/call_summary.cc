#include "client/call_summary.h"

#include "client/call_length.h"
#include "client/console_output.h"
#include "client/exit_status.h"

namespace chronex {
namespace {

std::string counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string clocks_done(const Client& client) {
  const Configuration& config = client.config;
  const Outcome& outcome = client.outcome;
  if (config.hs == 0) return "clocks not set (300 bit/s)";
  if (config.setclk == 0) return "clocks not set (d)";
  if (outcome.setting_missed) return "clocks not set (no usable time code)";
  if (outcome.clock_not_set) return "a clock refused its setting";
  return "clocks set";
}

std::string log_done(const Client& client) {
  const Outcome& outcome = client.outcome;
  if (outcome.log_failed) return "log not written";
  if (!client.run.log_on) return "no log";
  if (outcome.log_missed) return "log not written (no usable time code)";
  if (outcome.log_without_clock) return "log not written (clock not read)";
  return "log written";
}

// What came in: the lines, and the samples when there is a feed.
std::string received(const Client& client) {
  std::string text = counted(client.outcome.lines, "line", "lines");
  const SampleFeed& feed = client.samples;
  if (!feed.on) return text;
  text += ", " + counted(feed.sent, "sample", "samples") + " to " + feed.name;
  if (feed.lost > 0) text += " (" + std::to_string(feed.lost) + " lost)";
  return text;
}

// Why the service's lines stopped, when a read of them failed.
std::string ending(const Client& client) {
  switch (client.outcome.line_end) {
    case LineEnd::kSilence:
      return ", ended: the service fell silent";
    case LineEnd::kCarrierLost:
      return ", ended: carrier lost";
    case LineEnd::kTimeUp:
      return ", ended: " + std::string(kCallSecondsVariable) + "=" + client.call_seconds +
             " reached";
    case LineEnd::kNone:
      break;
  }
  return "";
}

}  // namespace

std::string call_summary(const Client& client, int status) {
  const Outcome& outcome = client.outcome;
  const int signal = status > kExitSignalBase ? status - kExitSignalBase : 0;
  if (status == kExitNoConnection) return "no connection: " + outcome.why;
  if (!client.progress.connected) {
    if (signal != 0) return "no call: stopped by signal " + std::to_string(signal);
    return "no call: " + outcome.why;
  }
  const int64_t seconds =
      (client.machine.steady.steady_now_us() - client.started_us + 500000) / 1000000;
  const std::string length = std::to_string(seconds) + " s";
  if (!outcome.hung_up) {
    const std::string stop =
        signal != 0 ? "call stopped by signal " + std::to_string(signal) : "call ended early";
    return stop + " after " + length + ": " + received(client);
  }
  std::string text = "call of " + length + ": " + received(client) + ", " + clocks_done(client) +
                     ", " + log_done(client);
  // At 300 bit/s there is no time code to compare by design.
  if (outcome.comparison_missed && client.config.hs == 1) text += ", clocks not compared";
  if (outcome.clock_unread) text += ", a clock could not be read";
  return text + ending(client);
}

void report_summary(Client& client, int status, const std::string& summary) {
  report(client, status == 0 ? Severity::kInfo : Severity::kError, "%s", summary.c_str());
}

}  // namespace chronex
