#include "client/state_record.h"

#include "client/console_output.h"

namespace chronex {
namespace {

constexpr int64_t kMicros = 1'000'000;

// The file as it was, for its history; what could not be read of it is said.
SiteState previous_state(Client& client) {
  const StateReading reading = read_state_file(kStateFileName);
  switch (reading.kind) {
    case StateReading::Kind::kMissing:
      // A new site has nothing to miss; one whose log goes back further
      // than its state should know where the state's history begins.
      if (client.run.earlier_log) {
        report(client, Severity::kInfo,
               "no %s here yet: it is started, without the calls chronex.dif holds from before",
               kStateFileName);
      }
      return {};
    case StateReading::Kind::kUnreadable:
      report(client, Severity::kWarning, "%s cannot be read (%s): it is started afresh",
             kStateFileName, reading.why.c_str());
      return {};
    case StateReading::Kind::kRead:
      break;
  }
  if (reading.lines_skipped > 0) {
    report(client, Severity::kWarning, "%d %s of %s could not be read and %s left out",
           reading.lines_skipped, reading.lines_skipped == 1 ? "line" : "lines", kStateFileName,
           reading.lines_skipped == 1 ? "is" : "are");
  }
  return reading.state;
}

ClocksSet clocks_set(const Outcome& outcome) {
  if (outcome.computer_set)
    return outcome.cmos_set ? ClocksSet::kComputerAndCmos : ClocksSet::kComputer;
  return outcome.cmos_set ? ClocksSet::kCmos : ClocksSet::kNone;
}

}  // namespace

void record_state(Client& client, int status, const std::string& summary) {
  SiteState state = previous_state(client);
  // The system clock at the end is the one to trust: the call may have set
  // it. The start is taken back from it by the call's length.
  const int64_t end_s = client.machine.utc.utc_now_us() / kMicros;
  // Rounded as the summary rounds it.
  const int64_t length_s =
      (client.machine.steady.steady_now_us() - client.started_us + kMicros / 2) / kMicros;
  state.last_call = LastCall{end_s - length_s, end_s, status, summary};
  if (client.outcome.logged) {
    LoggedOffsets logged = *client.outcome.logged;
    logged.set = clocks_set(client.outcome);
    state.logged.push_back(logged);
  }
  const Status written = write_state_file(kStateFileName, state);
  if (!written.ok()) {
    report(client, Severity::kWarning, "cannot write %s: %s; the call is not recorded there",
           kStateFileName, written.failure().why.c_str());
  }
}

}  // namespace chronex
