/*
 * Prints what the state file records of past calls and returns the last call's own status.
 * show_site_status reads the file once, lets call_text and logged_text turn it into text, and
 * writes that in one piece. The file's times are whole seconds of UTC and the offsets
 * microseconds, so the current time is brought down to seconds before the two are compared.
 */
#include "client/site_status.h"

#include <cinttypes>
#include <cstdlib>
#include <string>

#include "client/exit_status.h"
#include "common/site_state.h"
#include "common/text_format.h"
#include "common/time_units.h"

namespace chronex {
namespace {

// "2026-12-19 01:00:30 UTC".
std::string when(int64_t utc_s) {
  std::string text = utc_text(utc_s);  // 2026-12-19T01:00:30Z
  // Cut by position: 10 characters of date, then 8 of time from index 11, past the T. A text of
  // any other length is returned as it came.
  if (text.size() == 20) text = text.substr(0, 10) + " " + text.substr(11, 8) + " UTC";
  return text;
}

// How long ago, in the largest units that say it.
std::string ago(int64_t seconds) {
  // Possible when the clock has been set back since the call ended.
  if (seconds < 0) return "after the system clock's time now";
  if (seconds < 60) return "less than a minute ago";
  const int64_t minutes = seconds / 60;
  if (minutes < 60) return format("%" PRId64 " min ago", minutes);
  const int64_t hours = minutes / 60;
  // Hours run on to 47: 90000 s gives "25 h 0 min ago", and 172800 s is the first to count in
  // days, "2 days 0 h ago".
  if (hours < 48) return format("%" PRId64 " h %" PRId64 " min ago", hours, minutes % 60);
  return format("%" PRId64 " days %" PRId64 " h ago", hours / 24, hours % 24);
}

// "0.370000 s slow", "41 s fast", "right".
std::string offset_words(int64_t micros, bool whole_seconds) {
  if (micros == 0) return "right";
  // Negated as unsigned, because negating the lowest int64_t would overflow.
  const uint64_t magnitude = micros < 0 ? -static_cast<uint64_t>(micros) : micros;
  // whole_seconds drops the fraction only when it is zero: 41000000 gives "41 s", but 41500000
  // still gives "41.500000 s".
  const std::string amount =
      whole_seconds && magnitude % kMicrosPerSecond == 0
          ? format("%" PRIu64 " s", magnitude / kMicrosPerSecond)
          : format("%" PRIu64 ".%06" PRIu64 " s", magnitude / kMicrosPerSecond,
                   magnitude % kMicrosPerSecond);
  return amount + (micros > 0 ? " fast" : " slow");
}

const char* set_words(ClocksSet set) {
  switch (set) {
    case ClocksSet::kComputer:
      return "the computer clock";
    case ClocksSet::kCmos:
      return "the CMOS clock";
    case ClocksSet::kComputerAndCmos:
      return "the computer clock and the CMOS clock";
    // Leaves the switch for the return below, which also serves a value outside the enum.
    case ClocksSet::kNone:
      break;
  }
  return "neither clock";
}

std::string call_text(const LastCall& call, int64_t now_s) {
  // The age counts from the end, not the start: start 1000, end 1090 and now 1390 give "90 s" and
  // "ended 5 min ago".
  return "Last call: " + when(call.start_utc_s) + ", " +
         format("%" PRId64 " s", call.end_utc_s - call.start_utc_s) + ", ended " +
         ago(now_s - call.end_utc_s) + "\nOutcome: status " + std::to_string(call.status) + ", " +
         status_meaning(call.status) + "\nSummary: " + call.summary + "\n";
}

std::string logged_text(const std::vector<LoggedOffsets>& logged) {
  // back() and front() below need at least one entry. They are taken as newest and oldest, so the
  // entries must be in order of time.
  if (logged.empty()) return "Offsets logged: none yet\n";
  const LoggedOffsets& last = logged.back();
  std::string text = "Last offsets logged: " + when(last.line_utc_s) + ", computer clock " +
                     offset_words(last.computer_us, false) + ", CMOS clock " +
                     (last.cmos_us ? offset_words(*last.cmos_us, true) : "not read") +
                     "; then set: " + set_words(last.set) + "\n";
  text += "Calls logged: " + std::to_string(logged.size()) + " since " +
          when(logged.front().line_utc_s) + "\n";
  return text;
}

}  // namespace

int show_site_status(const Machine& machine) {
  const StateReading reading = read_state_file(kStateFileName);
  Console& console = machine.console;
  if (reading.kind == StateReading::Kind::kMissing) {
    console.console_write(std::string("No call recorded here: there is no ") + kStateFileName +
                          " in this folder (every call that reads chronex.cfg writes one).\n");
    return kExitFatal;
  }
  if (reading.kind == StateReading::Kind::kUnreadable) {
    console.console_write(std::string(kStateFileName) + " cannot be read: " + reading.why + "\n");
    return kExitFatal;
  }
  const SiteState& state = reading.state;
  const int64_t now_s = machine.utc.utc_now_us() / kMicrosPerSecond;
  std::string text = state.last_call ? call_text(*state.last_call, now_s) : "Last call: none\n";
  text += logged_text(state.logged);
  // Skipped lines do not make the file unreadable, so the rest is shown and only their number
  // told.
  if (reading.lines_skipped > 0) {
    text += format("(%d %s of %s could not be read and %s passed over)\n", reading.lines_skipped,
                   reading.lines_skipped == 1 ? "line" : "lines", kStateFileName,
                   reading.lines_skipped == 1 ? "was" : "were");
  }
  console.console_write(text);
  // A file without a call gives kExitFatal, so 0 comes back only for a recorded call that ended
  // with 0.
  return state.last_call ? state.last_call->status : kExitFatal;
}

}  // namespace chronex
