/*
 * Lays a SiteHistory out as text, working out little more than units and counts. history_report
 * writes a heading, a table with a line for each call, the notes for the marks that occur in it
 * and the drift of the two clocks, then chrony's part if there is any; without chronex.dif,
 * chrony's part follows a single line saying so. The helpers format single values, lines or
 * sections, and the table rows share fixed column widths with the headings, so a width changed in
 * one place has to be changed in the other.
 */
#include "history/report.h"

#include <cmath>

#include "common/text_format.h"
#include "common/time_units.h"
#include "history/utc.h"

namespace chronex {

std::string offset_text(double seconds) {
  // A minus sign for the larger offsets is left to span_text; just the plus has to be added here.
  if (std::fabs(seconds) < 600) return format("%+.2f s", seconds);
  return (seconds < 0 ? "" : "+") + span_text(seconds);
}

namespace {

// Formats one clock's offset for the table. exact is true for calls in chronex.state, so for other
// calls a logged -3.00d is shown as it stands; whole_seconds, used for the CMOS clock, gives +41 s
// and not +41.00 s.
std::string clock_offset_text(const ClockOffset& offset, bool exact, bool whole_seconds) {
  if (!offset.read) return "-";
  // A coarse unit of chronex.dif says no more than it says.
  if (!exact && std::fabs(offset.seconds) >= 600) return offset.logged;
  if (whole_seconds && std::fabs(offset.seconds) < 600) return format("%+.0f s", offset.seconds);
  return offset_text(offset.seconds);
}

// With no marks, the padding of the last column would stand at the end of the line.
std::string without_trailing_blanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Two numbers of nine columns and the blank between them make 19; the mark ! takes the twentieth,
// the width call_line reserves.
std::string rate_text(const std::optional<Rate>& rate) {
  if (!rate) return format("%9s %9s", "-", "-");
  return format("%+9.2f %+9.3f%s", rate->ppm, rate->seconds_a_day(), rate->plausible ? "" : "!");
}

std::string call_line(const Call& call) {
  std::string marks;
  if (!call.in_state) marks += " a";
  if (!call.utc_certain) marks += " b";
  return without_trailing_blanks(format(
      "%-19s %12s %10s %11s  %-20s %-20s%s", utc_stamp(call.utc).c_str(),
      clock_offset_text(call.computer, call.in_state, false).c_str(),
      clock_offset_text(call.cmos, call.in_state, true).c_str(),
      call.since_setting_s ? span_text(*call.since_setting_s).c_str() : "-",
      rate_text(call.computer_rate).c_str(), rate_text(call.cmos_rate).c_str(), marks.c_str()));
}

std::string gains(double ppm) {
  // The word carries the direction, so the seconds lose their sign and the ppm keep it: 4.17 ppm
  // reads `gains 0.360 s a day (+4.17 ppm)`.
  return format("%s %.3f s a day (%+.2f ppm)", ppm >= 0 ? "gains" : "loses",
                std::fabs(ppm) * kSecondsADayPerPpm, ppm);
}

std::string drift_text(const char* name, const std::optional<Drift>& drift) {
  // A missing drift and one with 0 intervals get different words: the second has no plausible rate
  // to show, but may still have some left out.
  if (!drift)
    return format("  %s: no rate yet (two calls known to chronex.state are needed)\n", name);
  std::string text;
  if (drift->intervals == 0) {
    text += format("  %s: no plausible rate yet\n", name);
  } else {
    text += format("  %s: %s, over %d interval%s of %s in all\n", name,
                   gains(drift->rate_ppm).c_str(), drift->intervals,
                   drift->intervals == 1 ? "" : "s", span_text(drift->span_s).c_str());
    if (drift->spread_ppm) {
      text += format("    spread of the calls' rates: %.3f s a day (%.2f ppm)\n",
                     *drift->spread_ppm * kSecondsADayPerPpm, *drift->spread_ppm);
    }
    if (drift->trend) {
      text += format("    %s: its rate moves by %+.3f ppm a day (+/- %.3f)\n",
                     drift->trend->changing ? "changing" : "not changing beyond its scatter",
                     drift->trend->ppm_a_day, drift->trend->uncertainty);
    } else {
      text += "    whether it is changing: three rates are needed to tell\n";
    }
  }
  // Also printed when no interval counted, where it tells why.
  if (drift->left_out > 0) {
    text +=
        format("    left out: %d rate%s beyond %.0f ppm (the clock was changed between calls)\n",
               drift->left_out, drift->left_out == 1 ? "" : "s", kMostPlausibleRatePpm);
  }
  return text;
}

std::string chrony_text(const ChronyHistory& chrony) {
  std::string text = format(
      "\nchrony's logs in %s: %zu samples of %s in %zu call%s, %zu clock updates\n",
      chrony.folder.c_str(), static_cast<size_t>(chrony.log.samples.size()), chrony.refid.c_str(),
      chrony.calls.size(), chrony.calls.size() == 1 ? "" : "s", chrony.log.updates.size());
  if (!chrony.calls.empty()) {
    text +=
        "\nfed call (UTC)        length   samples  offset ms: median  lowest  highest  "
        "frequency ppm  skew ppm\n";
    for (const FedCall& call : chrony.calls) {
      // The dashes take 13 and 8 columns like the numbers, so a call without an update in after
      // keeps the table straight.
      const std::string after =
          call.after ? format("%+13.3f  %8.3f", call.after->frequency_ppm, call.after->skew_ppm)
                     : format("%13s  %8s", "-", "-");
      // Offsets are kept in seconds and shown in milliseconds. The start is cut to whole seconds,
      // not rounded.
      text +=
          format("%-19s   %-8s %7d  %17.2f %7.2f %8.2f  %s\n",
                 utc_stamp(static_cast<int64_t>(call.start)).c_str(),
                 span_text(call.end - call.start).c_str(), call.samples,
                 call.median_offset_s * kMillisPerSecond, call.lowest_offset_s * kMillisPerSecond,
                 call.highest_offset_s * kMillisPerSecond, after.c_str());
    }
  }
  // front and back are undefined on an empty list. First and last go by position in the list, and
  // the one skew printed is the last update's.
  if (!chrony.log.updates.empty()) {
    const ClockUpdate& first = chrony.log.updates.front();
    const ClockUpdate& last = chrony.log.updates.back();
    text += format("frequency over time: %+.3f ppm at %s, %+.3f ppm at %s (skew %.3f ppm)\n",
                   first.frequency_ppm, utc_stamp(static_cast<int64_t>(first.utc)).c_str(),
                   last.frequency_ppm, utc_stamp(static_cast<int64_t>(last.utc)).c_str(),
                   last.skew_ppm);
  }
  text +=
      "(offsets: positive when the system clock was fast; frequency: positive when it "
      "runs fast)\n";
  return text;
}

}  // namespace

std::string history_report(const SiteHistory& history) {
  if (!history.difference_log) {
    return "no chronex.dif: the calls as chrony saw them\n" +
           (history.chrony ? chrony_text(*history.chrony) : std::string());
  }
  const CallHistory& calls = history.calls;
  int known = 0;
  for (const Call& call : calls.calls) known += call.in_state ? 1 : 0;
  std::string text =
      format("chronex.dif: %zu call%s, %d known to chronex.state; zone %s\n", calls.calls.size(),
             calls.calls.size() == 1 ? "" : "s", known, zone_text(history.zone).c_str());
  text +=
      "\ncall (UTC)           offsets before the setting   since      "
      "computer rate        CMOS rate\n"
      "                         computer       CMOS    setting        "
      "ppm  s a day          ppm  s a day\n";
  // Gathered while the table is written, so that a mark is explained below only if it occurs.
  bool any_a = false, any_b = false, any_bang = false;
  for (const Call& call : calls.calls) {
    text += call_line(call) + "\n";
    any_a = any_a || !call.in_state;
    any_b = any_b || !call.utc_certain;
    any_bang = any_bang || (call.computer_rate && !call.computer_rate->plausible) ||
               (call.cmos_rate && !call.cmos_rate->plausible);
  }
  if (any_a) {
    text +=
        "a: not in chronex.state (logged before it existed): whether the call set the "
        "clocks is not known, so no rate\n";
  }
  if (any_b) {
    text +=
        "b: taken as standard time; an hour earlier if the service's daylight-saving "
        "hour was on\n";
  }
  if (any_bang) {
    text += format("!: beyond %.0f ppm: the clock was changed between the calls, not drifting\n",
                   kMostPlausibleRatePpm);
  }
  text +=
      "(offsets: positive when the clock was fast; rates: positive when it gains; the CMOS "
      "clock reads whole seconds)\n";
  text += "\nover all calls:\n";
  text += drift_text("computer clock", history.computer);
  text += drift_text("CMOS clock", history.cmos);
  if (history.chrony) text += chrony_text(*history.chrony);
  return text;
}

}  // namespace chronex
