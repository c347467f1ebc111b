#include "client/state_record.h"

#include "client/console_output.h"
#include "common/site_state.h"
#include "common/time_units.h"

namespace chronex {
namespace {

// The file as it was, for its history; what could not be read of it is said.
SiteState previous_state(Console& console, bool earlier_log) {
  const StateReading reading = read_state_file(kStateFileName);
  switch (reading.kind) {
    case StateReading::Kind::kMissing:
      // A new site has nothing to miss; one whose log goes back further
      // than its state should know where the state's history begins.
      if (earlier_log) {
        report(console, Severity::kInfo,
               "no %s here yet: it is started, without the calls chronex.dif holds from before",
               kStateFileName);
      }
      return {};
    case StateReading::Kind::kUnreadable:
      report(console, Severity::kWarning, "%s cannot be read (%s): it is started afresh",
             kStateFileName, reading.why.c_str());
      return {};
    case StateReading::Kind::kRead:
      break;
  }
  if (reading.lines_skipped > 0) {
    report(console, Severity::kWarning, "%d %s of %s could not be read and %s left out",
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

void record_state(Console& console, UtcClock& utc, const RunAccount& account, int status,
                  const std::string& summary) {
  SiteState state = previous_state(console, account.run.earlier_log);
  // The system clock at the end is the one to trust: the call may have set
  // it. The start is taken back from it by the call's length, the one the
  // summary gives.
  const int64_t end_s = utc.utc_now_us() / kMicrosPerSecond;
  state.last_call = LastCall{end_s - account.length_s, end_s, status, summary};
  const Outcome& outcome = account.outcome;
  if (outcome.logged) {
    LoggedOffsets logged = *outcome.logged;
    logged.set = clocks_set(outcome);
    state.logged.push_back(logged);
  }
  const Status written = write_state_file(kStateFileName, state);
  if (!written.ok()) {
    report(console, Severity::kWarning, "cannot write %s: %s; the call is not recorded there",
           kStateFileName, written.failure().why.c_str());
  }
}

}  // namespace chronex
