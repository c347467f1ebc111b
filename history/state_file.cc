/*
 * Turns what parse_state read into calls with offsets in seconds and one flag per clock. A reading
 * of another kind than kRead becomes a failure with its reason; skipped lines are only counted.
 */
#include "history/state_file.h"

#include "common/site_state.h"
#include "common/time_units.h"

namespace chronex {

Result<StateFile> parse_state_file(const std::string& text) {
  const StateReading reading = parse_state(text);
  if (reading.kind != StateReading::Kind::kRead) return Failure{reading.why};
  StateFile state;
  state.unreadable_lines = reading.lines_skipped;
  for (const LoggedOffsets& offsets : reading.state.logged) {
    LoggedCall call;
    call.utc = offsets.line_utc_s;
    call.computer = micros_as_seconds(offsets.computer_us);
    // A clock that was not read stays none, because 0 would say it was exactly right.
    if (offsets.cmos_us) call.cmos = micros_as_seconds(*offsets.cmos_us);
    call.set_computer =
        offsets.set == ClocksSet::kComputer || offsets.set == ClocksSet::kComputerAndCmos;
    call.set_cmos = offsets.set == ClocksSet::kCmos || offsets.set == ClocksSet::kComputerAndCmos;
    state.logged.push_back(call);
  }
  return state;
}

}  // namespace chronex
