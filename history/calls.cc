#include "history/calls.h"

#include <cmath>

#include "common/clocks_after_setting.h"
#include "common/service.h"
#include "common/time_units.h"
#include "history/text_file.h"
#include "history/utc.h"

namespace chronex {
namespace {

// The full year of a two-digit one: the years the service's time code names.
int full_year(int year2) {
  const int century = kFirstServiceYear - kFirstServiceYear % 100;
  const int year = century + year2;
  return year < kFirstServiceYear ? year + 100 : year;
}

// The logged local time as UTC, taken as standard time.
int64_t standard_utc(const DifferenceLine& line, const SiteZone& zone) {
  return utc_seconds(full_year(line.year2), line.month, line.day, line.hour, line.minute,
                     line.second) -
         zone.utcdif * kSecondsPerHour;
}

// chronex.dif's stamp of a call logged at `utc`, with or without the
// daylight-saving hour.
std::string stamp_of(int64_t utc, const SiteZone& zone, bool daylight_hour) {
  const std::string text =
      utc_stamp(utc + zone.utcdif * kSecondsPerHour + (daylight_hour ? kSecondsPerHour : 0));
  // "2026-12-19 01:00:30" to "26-12-19 01:00:30"
  const int year = std::stoi(text.substr(0, 4));
  return stamp_text(year % 100, std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2)),
                    std::stoi(text.substr(11, 2)), std::stoi(text.substr(14, 2)),
                    std::stoi(text.substr(17, 2)));
}

bool logged_at(const LoggedCall& call, const DifferenceLine& line, const SiteZone& zone) {
  const std::string stamp =
      stamp_text(line.year2, line.month, line.day, line.hour, line.minute, line.second);
  return stamp_of(call.utc, zone, false) == stamp ||
         (zone.daylight_saving && stamp_of(call.utc, zone, true) == stamp);
}

ClockOffset from_line(const LoggedOffset& logged) {
  return {logged.read, logged.seconds, logged.uncertainty, logged.read ? logged.text : "-"};
}

// chronex.state's offset, to the microsecond, in place of the line's; the
// CMOS clock's stays whole seconds.
ClockOffset from_state(const std::optional<double>& seconds, const LoggedOffset& logged,
                       double resolution) {
  if (!seconds) return {false, 0, 0, "-"};
  return {true, *seconds, resolution, logged.read ? logged.text : "-"};
}

// A clock's rate from where the call before left it to `now`.
std::optional<Rate> rate_since(const Call& before, const ClockOffset& before_offset,
                               bool before_set, double set_offset, const Call& now,
                               const ClockOffset& now_offset) {
  if (!now_offset.read) return std::nullopt;
  double start = static_cast<double>(before.utc);
  double start_offset = before_offset.seconds;
  double start_uncertainty = before_offset.uncertainty;
  if (before_set) {
    start += kSettingSecondsAfterLog;
    start_offset = set_offset;
    start_uncertainty = now_offset.uncertainty;
  } else if (!before_offset.read) {
    return std::nullopt;
  }
  const double interval = static_cast<double>(now.utc) - start;
  if (interval <= 0) return std::nullopt;
  Rate rate;
  rate.interval_s = interval;
  // ppm: microseconds gained a second.
  rate.ppm = (now_offset.seconds - start_offset) / interval * kMicrosPerSecond;
  rate.uncertainty_ppm = (now_offset.uncertainty + start_uncertainty) / interval * kMicrosPerSecond;
  rate.plausible = std::fabs(rate.ppm) <= kMostPlausibleRatePpm;
  return rate;
}

void add_rates(const Call& before, Call& now) {
  if (!before.in_state || !now.in_state) return;
  now.computer_rate = rate_since(before, before.computer, *before.set_computer,
                                 kComputerClockAheadAfterSetting, now, now.computer);
  now.cmos_rate = rate_since(before, before.cmos, *before.set_cmos, 0, now, now.cmos);
}

}  // namespace

CallHistory build_call_history(const std::string& difference_log, const SiteZone& zone,
                               const std::optional<StateFile>& state) {
  CallHistory history;
  const std::vector<LoggedCall> none;
  const std::vector<LoggedCall>& logged = state ? state->logged : none;
  size_t next_logged = 0;
  size_t matched = 0;
  const std::vector<std::string> lines = lines_of(difference_log);
  // When the computer clock was last set, as far as it is known.
  bool setting_known = false;
  int64_t last_setting = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::optional<DifferenceLine> line = parse_difference_line(lines[i]);
    if (!line) {
      history.unreadable_lines.push_back(static_cast<int>(i) + 1);
      continue;
    }
    Call call;
    call.line_number = static_cast<int>(i) + 1;
    size_t j = next_logged;
    while (j < logged.size() && !logged_at(logged[j], *line, zone)) ++j;
    if (j < logged.size()) {
      const LoggedCall& known = logged[j];
      // A call of chronex.state between the one before and this one, without
      // a line here, may have set the clock: no rate across it.
      const bool adjacent = matched > 0 && j == next_logged;
      next_logged = j + 1;
      ++matched;
      call.in_state = true;
      call.utc = known.utc;
      call.set_computer = known.set_computer;
      call.set_cmos = known.set_cmos;
      call.computer = from_state(known.computer, line->computer, 0.01);
      call.cmos = from_state(known.cmos, line->cmos, 1);
      if (!history.calls.empty() && adjacent) add_rates(history.calls.back(), call);
      if (!adjacent) setting_known = false;
    } else {
      call.utc = standard_utc(*line, zone);
      call.utc_certain = !zone.daylight_saving;
      call.computer = from_line(line->computer);
      call.cmos = from_line(line->cmos);
      setting_known = false;
    }
    if (setting_known) call.since_setting_s = static_cast<double>(call.utc - last_setting);
    if (call.set_computer.value_or(false)) {
      setting_known = true;
      last_setting = call.utc + kSettingSecondsAfterLog;
    }
    history.calls.push_back(call);
  }
  history.state_calls_unmatched = static_cast<int>(logged.size() - matched);
  return history;
}

}  // namespace chronex
