#include "history/state_file.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "history/text_file.h"
#include "history/utc.h"

namespace chronex {
namespace {

// A number of seconds, or "-" for none; false for anything else.
bool parse_seconds(const std::string& field, std::optional<double>* seconds) {
  if (field == "-") {
    seconds->reset();
    return true;
  }
  char* end = nullptr;
  const double value = std::strtod(field.c_str(), &end);
  if (field.empty() || end != field.c_str() + field.size() || !std::isfinite(value)) return false;
  *seconds = value;
  return true;
}

std::optional<LoggedCall> parse_logged(std::istringstream& fields) {
  std::string when, computer, cmos, set, extra;
  if (!(fields >> when >> computer >> cmos >> set) || (fields >> extra)) return std::nullopt;
  LoggedCall call;
  const std::optional<int64_t> utc = parse_iso_utc(when);
  if (!utc || !parse_seconds(computer, &call.computer) || !parse_seconds(cmos, &call.cmos)) {
    return std::nullopt;
  }
  call.utc = *utc;
  // "cmos": the computer clock refused its setting, the CMOS clock took it.
  if (set == "computer" || set == "computer+cmos") {
    call.set_computer = true;
    call.set_cmos = set == "computer+cmos";
  } else if (set == "cmos") {
    call.set_cmos = true;
  } else if (set != "none") {
    return std::nullopt;
  }
  return call;
}

}  // namespace

std::optional<StateFile> parse_state_file(const std::string& text) {
  const std::vector<std::string> lines = lines_of(text);
  if (lines.empty() || lines[0] != "chronex-state 1") return std::nullopt;
  StateFile state;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::string key;
    fields >> key;
    // The last call's own lines are for chronex --status; an unknown key is
    // one a later chronex may add, and is passed over.
    if (key != "logged") continue;
    if (const std::optional<LoggedCall> call = parse_logged(fields)) {
      state.logged.push_back(*call);
    } else {
      state.unreadable_lines.push_back(static_cast<int>(i) + 1);
    }
  }
  return state;
}

}  // namespace chronex
