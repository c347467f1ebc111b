/*
 * Turns the command line into a report on `out` and, when asked, a picture. The arguments are
 * settled first; then the zone, chronex.dif and chronex.state are read and joined into one
 * SiteHistory, from which the two clocks' drift is worked out, and chrony's logs are added when
 * their folder is named. What the report can do without becomes a warning on `err`, while a file
 * it cannot do without ends the run before anything is reported. The picture comes last, so its
 * failure leaves the report already shown.
 */
#include "history/history.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "common/config_format.h"
#include "common/package_version.h"
#include "common/site_state.h"
#include "history/plot.h"
#include "history/report.h"
#include "history/site_history.h"
#include "history/state_file.h"
#include "history/text_file.h"

namespace chronex {
namespace {

constexpr char kUsage[] =
    "Usage: chronex-history [--chrony DIR] [--refid ID] [--plot FILE.png|FILE.svg]\n"
    "       chronex-history --help | --version\n"
    "Shows the clocks' drift from the calls in chronex.dif, in the current folder\n"
    "(/var/lib/chronex for the daily unit), with chronex.state and chronex.cfg beside it.\n"
    "  --chrony DIR  also chrony's tracking.log and refclocks.log in DIR (/var/log/chrony)\n"
    "  --refid ID    the feed's reference ID in chrony's logs (default ZAB)\n"
    "  --plot FILE   draw the same as a picture, PNG or SVG by the name's ending (gnuplot)\n";

// An empty chrony or plot means the option was not given, which is why parse_arguments refuses an
// empty value.
struct Arguments {
  std::string chrony;
  std::string refid = "ZAB";
  std::string plot;
};

// The arguments, or the status to end with at once (after --help, --version
// or a mistake).
std::optional<int> parse_arguments(const std::vector<std::string>& args, Arguments* parsed,
                                   std::ostream& out, std::ostream& err) {
  // Taken from left to right, so the first --help, --version or mistake decides: in `-x --help` it
  // is the unknown -x.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out << kUsage;
      return kHistoryShown;
    }
    if (arg == "--version") {
      out << version_line("chronex-history");
      return kHistoryShown;
    }
    // Points at the field the option fills, null for an unknown option. An option given twice
    // keeps its last value.
    std::string* value = arg == "--chrony"  ? &parsed->chrony
                         : arg == "--refid" ? &parsed->refid
                         : arg == "--plot"  ? &parsed->plot
                                            : nullptr;
    if (value == nullptr) {
      err << "chronex-history: unknown argument " << arg << "\n" << kUsage;
      return kHistoryUsage;
    }
    // The next argument is the value whatever it looks like: `--plot --help` asks for a picture
    // named --help, which the check of the ending below refuses.
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      err << "chronex-history: " << arg << " needs a value\n" << kUsage;
      return kHistoryUsage;
    }
    *value = args[++i];
  }
  // Checked before a file is read, so that a name that cannot be drawn stops the run before the
  // report.
  if (!parsed->plot.empty() && !picture_format(parsed->plot)) {
    err << "chronex-history: the picture's name must end in .png or .svg: " << parsed->plot << "\n";
    return kHistoryUsage;
  }
  return std::nullopt;
}

// chronex.state, when it is there and of this kind.
std::optional<StateFile> read_state(std::ostream& err) {
  // Whatever goes wrong here ends in a warning and no state: the calls are then reported without
  // rates.
  const Result<std::string> text = read_text_file(kStateFileName);
  if (!text.ok()) {
    err << "chronex-history: "
        << (text.failure().error == ENOENT ? "no chronex.state" : text.failure().why)
        << ": without it, no call's rate is known\n";
    return std::nullopt;
  }
  Result<StateFile> state = parse_state_file(*text);
  if (!state.ok()) {
    err << "chronex-history: chronex.state is left aside (" << state.failure().why
        << "), and no call's rate is known\n";
    return std::nullopt;
  }
  if (state->unreadable_lines > 0) {
    err << "chronex-history: chronex.state: " << state->unreadable_lines
        << (state->unreadable_lines == 1 ? " line" : " lines") << " not understood, left out\n";
  }
  return std::move(state).value();
}

// chrony's two logs in `folder`; none when neither can be read.
std::optional<ChronyHistory> read_chrony(const Arguments& args, std::ostream& err) {
  ChronyHistory chrony;
  chrony.folder = args.chrony;
  chrony.refid = args.refid;
  int found = 0;
  for (const char* name : {"tracking.log", "refclocks.log"}) {
    const Result<std::string> text = read_text_file(args.chrony + "/" + name);
    if (!text.ok()) {
      err << "chronex-history: " << text.failure().why << "\n";
      continue;
    }
    ++found;
    // The first letter tells the two names apart; a third name in the list would need a test of
    // its own.
    if (name[0] == 't') {
      parse_tracking_log(*text, &chrony.log);
    } else {
      parse_refclocks_log(*text, &chrony.log);
    }
  }
  if (found == 0) return std::nullopt;
  if (chrony.log.unreadable_lines > 0) {
    err << "chronex-history: " << chrony.log.unreadable_lines
        << " lines of chrony's logs not understood, left out\n";
  }
  // Works on the log both parsers fill, so it has to wait until the loop is done.
  chrony.calls = fed_calls(chrony.log, chrony.refid);
  return chrony;
}

}  // namespace

int run_history(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  Arguments args;
  if (const std::optional<int> status = parse_arguments(arguments, &args, out, err)) {
    return *status;
  }
  // A zone that cannot be read ends the run even if chrony's logs alone would be shown.
  const Result<SiteZone> zone = read_site_zone(kConfigFileName);
  if (!zone.ok()) {
    err << "chronex-history: " << zone.failure().why
        << ": the zone of chronex.dif's times is not known\n";
    return kHistoryUnreadable;
  }
  // A site that feeds chrony may keep no chronex.dif: its calls' history is
  // then chrony's alone.
  const Result<std::string> difference_log = read_text_file("chronex.dif");
  const bool logged = difference_log.ok();
  const std::string log = logged ? *difference_log : "";
  if (!logged) {
    // Going on without chronex.dif takes both a file that does not exist and a folder named for
    // chrony's logs; one that exists but cannot be read ends the run.
    if (difference_log.failure().error != ENOENT || args.chrony.empty()) {
      err << "chronex-history: " << difference_log.failure().why
          << " (run chronex-history in chronex.dif's folder: /var/lib/chronex for the daily "
             "unit)\n";
      return kHistoryUnreadable;
    }
    err << "chronex-history: no chronex.dif here: only chrony's logs are shown\n";
  }
  SiteHistory history;
  history.zone = *zone;
  history.difference_log = logged;
  // Without chronex.dif there are no logged calls to match, so chronex.state is not opened and no
  // warning about it appears.
  const std::optional<StateFile> state = logged ? read_state(err) : std::nullopt;
  history.state_known = state.has_value();
  history.calls = build_call_history(log, *zone, state);
  for (int line : history.calls.unreadable_lines) {
    err << "chronex-history: chronex.dif, line " << line << ": not a line of offsets, left out\n";
  }
  if (history.calls.state_calls_unmatched > 0) {
    err << "chronex-history: " << history.calls.state_calls_unmatched
        << " calls of chronex.state have no line in chronex.dif\n";
  }
  history.computer = drift_of(history.calls, WhichClock::kComputer);
  history.cmos = drift_of(history.calls, WhichClock::kCmos);
  if (!args.chrony.empty()) {
    // The folder was asked for by name, so finding neither log there ends the run before the
    // report is printed.
    history.chrony = read_chrony(args, err);
    if (!history.chrony) return kHistoryUnreadable;
  }
  // Flushed now, so that the report is out before gnuplot, a process of its own, is started.
  out << history_report(history) << std::flush;
  if (args.plot.empty()) return kHistoryShown;
  const Status drawn = draw_picture(history, args.plot);
  if (!drawn.ok()) {
    err << "chronex-history: " << drawn.failure().why << "\n";
    return kHistoryNotDrawn;
  }
  return kHistoryShown;
}

}  // namespace chronex
