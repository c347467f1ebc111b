/*
 * Turns a SiteHistory into one gnuplot script and has gnuplot draw it. gnuplot_script first walks
 * the calls and chrony's records, collecting rows of data and the span of time they cover, then
 * writes the settings, the data blocks and the panels in that order, since gnuplot needs a block
 * before the plot that names it. draw_picture hands the script over as standard input and collects
 * the picture and the messages in files of its own; the picture replaces the old one only after
 * gnuplot has ended well and written something.
 */
#include "history/plot.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/file_owners.h"
#include "common/safe_file.h"
#include "common/text_format.h"
#include "common/time_units.h"
#include "history/utc.h"

extern char** environ;

namespace chronex {

// Compares the last four characters in lower case. Shorter names are refused first, as size() - 4
// would wrap round below zero.
std::optional<PictureFormat> picture_format(const std::string& path) {
  if (path.size() < 4) return std::nullopt;
  std::string ending = path.substr(path.size() - 4);
  // tolower is undefined for most negative values, which a plain char beyond ASCII may hold, hence
  // the unsigned char.
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ending == ".png") return PictureFormat::kPng;
  if (ending == ".svg") return PictureFormat::kSvg;
  return std::nullopt;
}

namespace {

// Autoscaled ranges that reach zero at least.
constexpr char kWithZero[] = "set yrange [*<0:0<*]\nset y2range [*<0:0<*]\n";

// Offsets beyond this would flatten every other one in the picture; such
// calls are named in a note instead.
constexpr double kLargestDrawnOffset = 600;

// One gnuplot data block. Each row in rows ends with its own newline, because block_text puts the
// closing EOD right behind them.
struct Block {
  std::string name;
  std::string rows;
  bool empty() const { return rows.empty(); }
};

std::string block_text(const Block& block) {
  return "$" + block.name + " << EOD\n" + block.rows + "EOD\n";
}

// A panel's plot of `clauses`, or its note that there is nothing to draw
// yet (gnuplot refuses a plot without a single point).
std::string panel(const std::vector<std::string>& clauses, const std::string& nothing) {
  if (clauses.empty()) {
    // The constant 2 lies outside the range 0 to 1, so gnuplot draws an empty frame with the note
    // in its middle. The label and the range are undone afterwards, or the next panel would
    // inherit them.
    return "set label 1 \"" + nothing + "\" at graph 0.5, graph 0.5 center\n" +
           "set yrange [0:1]\nplot 2 notitle\nunset label 1\nset autoscale y\n";
  }
  std::string plot = "plot ";
  for (size_t i = 0; i < clauses.size(); ++i) plot += (i > 0 ? ", " : "") + clauses[i];
  return plot + "\n";
}

std::string time_axis(double first, double last) {
  // An hour either side, and some room in proportion.
  const double pad = std::max(static_cast<double>(kSecondsPerHour), (last - first) * 0.05);
  // The doubled percent signs come out single, and the escaped line break is left for gnuplot to
  // carry out. The date in the label is the first ten characters of the stamp, as in 2026-12-18.
  return format(
      "set xdata time\nset timefmt \"%%s\"\nset format x \"%%m-%%d\\n%%H:%%M\"\n"
      "set xrange [\"%.0f\":\"%.0f\"]\nset xlabel \"UTC, from %s\"\n",
      std::floor(first - pad), std::ceil(last + pad),
      utc_stamp(static_cast<int64_t>(std::floor(first - pad))).substr(0, 10).c_str());
}

}  // namespace

std::string gnuplot_script(const SiteHistory& history, PictureFormat picture) {
  Block offsets{"offsets", ""}, rates{"rates", ""};
  int not_drawn = 0;
  // What each series holds: gnuplot refuses one without a single point.
  int computer_offsets = 0, cmos_offsets = 0, computer_rates = 0, cmos_rates = 0;
  double first = 0, last = 0;
  bool any_time = false;
  // Widens first and last to take in t. The flag is needed because 0 is no sign of an unset time;
  // with no data both stay 0 and the axis surrounds the start of 1970.
  auto span = [&](double t) {
    first = any_time ? std::min(first, t) : t;
    last = any_time ? std::max(last, t) : t;
    any_time = true;
  };
  // NaN keeps the column filled while gnuplot draws no point there. The rate is looked into only
  // when drawn is true, and the callers below make that imply that it has a value.
  const auto day_rate = [](bool drawn, const std::optional<Rate>& rate) {
    return drawn ? format("%.6f", rate->seconds_a_day()) : std::string("NaN");
  };
  for (const Call& call : history.calls.calls) {
    // Taken before the size of the offsets is looked at, so a call too far off to draw still
    // widens the time axis.
    span(static_cast<double>(call.utc));
    const bool computer =
        call.computer.read && std::fabs(call.computer.seconds) < kLargestDrawnOffset;
    const bool cmos = call.cmos.read && std::fabs(call.cmos.seconds) < kLargestDrawnOffset;
    // Counts calls, not offsets: one with both clocks beyond the limit counts once, and one with a
    // single clock beyond it counts although its other clock may be drawn.
    if ((call.computer.read && !computer) || (call.cmos.read && !cmos)) ++not_drawn;
    if (computer || cmos) {
      computer_offsets += computer ? 1 : 0;
      cmos_offsets += cmos ? 1 : 0;
      offsets.rows += format("%lld %s %s\n", static_cast<long long>(call.utc),
                             computer ? format("%.6f", call.computer.seconds).c_str() : "NaN",
                             cmos ? format("%.0f", call.cmos.seconds).c_str() : "NaN");
    }
    const bool computer_rate = call.computer_rate && call.computer_rate->plausible;
    const bool cmos_rate = call.cmos_rate && call.cmos_rate->plausible;
    computer_rates += computer_rate ? 1 : 0;
    cmos_rates += cmos_rate ? 1 : 0;
    if (computer_rate || cmos_rate) {
      rates.rows += format("%lld %s %s\n", static_cast<long long>(call.utc),
                           day_rate(computer_rate, call.computer_rate).c_str(),
                           day_rate(cmos_rate, call.cmos_rate).c_str());
    }
  }
  Block frequency{"frequency", ""}, samples{"samples", ""};
  const bool chrony = history.chrony.has_value();
  if (chrony) {
    for (const ClockUpdate& update : history.chrony->log.updates) {
      span(update.utc);
      frequency.rows +=
          format("%.6f %.6f %.6f\n", update.utc, update.frequency_ppm, update.skew_ppm);
    }
    for (const ClockSample& sample : history.chrony->log.samples) {
      if (sample.refid != history.chrony->refid) continue;
      span(sample.utc);
      samples.rows += format("%.6f %.6f\n", sample.utc, sample.offset_s * kMillisPerSecond);
    }
  }

  // Has to match the number of plots written below. It also sets the height: 600 pixels for two
  // panels, 1160 for four.
  const int panels = chrony ? 4 : 2;
  std::string script;
  if (picture == PictureFormat::kPng) {
    script += format("set terminal pngcairo size 1000,%d font \"sans,10\"\n", 280 * panels + 40);
  } else {
    script += format("set terminal svg size 1000,%d font \"sans,10\" background \"white\"\n",
                     280 * panels + 40);
  }
  // No file named: the picture goes to standard output.
  script +=
      "set output\nset encoding utf8\nset grid\nset key below horizontal\n"
      "set ytics nomirror\nset y2tics\nset offsets 0, 0, graph 0.08, graph 0.08\n";
  for (const Block* block : {&offsets, &rates, &frequency, &samples}) {
    if (!block->empty()) script += block_text(*block);
  }
  script += format("set multiplot layout %d,1 title \"chronex-history\"\n", panels);
  script += time_axis(first, last);

  std::string title = "Offsets before the setting (s, positive: fast)";
  if (not_drawn > 0) {
    title += format(" - %d beyond %.0f s not drawn", not_drawn, kLargestDrawnOffset);
  }
  // The clocks' panels keep zero in sight, so that a steady rate looks steady.
  script += "set title \"" + title + "\"\nset ylabel \"s\"\n" + kWithZero;
  std::vector<std::string> clauses;
  if (computer_offsets > 0) {
    clauses.push_back(
        "$offsets using 1:2 with linespoints pt 7 lc rgb \"dark-violet\" title \"computer clock\"");
  }
  // The CMOS clock has the right-hand axis with a scale of its own, so its whole seconds do not
  // flatten the computer clock's fractions.
  if (cmos_offsets > 0) {
    clauses.push_back(
        "$offsets using 1:3 axes x1y2 with linespoints pt 5 lc rgb \"dark-green\" "
        "title \"CMOS clock (right)\"");
  }
  script += panel(clauses, "no offsets in the range drawn");

  script += "set title \"Rate between calls (s a day, positive: gains)\"\nset ylabel \"s a day\"\n";
  script += kWithZero;
  clauses.clear();
  if (computer_rates > 0) {
    clauses.push_back(
        "$rates using 1:2 with linespoints pt 7 lc rgb \"dark-violet\" title \"computer clock\"");
    if (history.computer && history.computer->intervals > 0) {
      const double mean = history.computer->seconds_a_day();
      // From ppm to seconds a day: 1 ppm of 86400 s is 0.0864 s. A missing spread becomes 0, which
      // leaves out the two dashed lines.
      const double spread = history.computer->spread_ppm.value_or(0) * kSecondsADayPerPpm;
      clauses.push_back(
          format("%.6f with lines lw 2 lc rgb \"blue\" title \"computer clock, all calls: %+.3f\"",
                 mean, mean));
      if (spread > 0) {
        clauses.push_back(format("%.6f with lines dt 2 lc rgb \"gray40\" title \"spread +/- %.3f\"",
                                 mean + spread, spread));
        clauses.push_back(format("%.6f with lines dt 2 lc rgb \"gray40\" notitle", mean - spread));
      }
    }
  }
  if (cmos_rates > 0) {
    clauses.push_back(
        "$rates using 1:3 axes x1y2 with points pt 5 lc rgb \"dark-green\" "
        "title \"CMOS clock (right)\"");
  }
  script += panel(clauses, "no rates yet: two calls known to chronex.state needed");
  // Ends the ranges of kWithZero, which would otherwise hold for chrony's panels and press a
  // frequency far from zero flat.
  script += "set autoscale y\nset autoscale y2\n";

  if (chrony) {
    script +=
        "set title \"chrony: frequency (ppm, positive: the system clock runs fast)\"\n"
        "set ylabel \"ppm\"\n";
    clauses.clear();
    if (!frequency.empty()) {
      clauses.push_back("$frequency using 1:2 with linespoints pt 7 ps 0.5 title \"frequency\"");
      clauses.push_back("$frequency using 1:2:3 with yerrorbars pt 0 title \"skew\"");
    }
    script += panel(clauses, "no clock updates in tracking.log");
    script +=
        "set title \"chrony: the calls' samples (ms, positive: the system clock was fast)\"\n"
        "set ylabel \"ms\"\n";
    clauses.clear();
    if (!samples.empty()) {
      clauses.push_back("$samples using 1:2 with points pt 7 ps 0.3 title \"" +
                        history.chrony->refid + "\"");
    }
    script += panel(clauses, "no samples in refclocks.log");
  }
  script += "unset multiplot\n";
  return script;
}

namespace {

// An anonymous file holding `text`, read from its start.
UniqueFd memory_file(const char* name, const std::string& text) {
  // Being a file and not a pipe, it holds the whole script before gnuplot starts, so no write
  // waits for a reader.
  UniqueFd fd(memfd_create(name, MFD_CLOEXEC));
  if (!fd) return fd;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return UniqueFd();
    done += static_cast<size_t>(n);
  }
  // A duplicated descriptor shares its position with the original; without going back, gnuplot
  // would start at the end and read nothing.
  if (lseek(fd.get(), 0, SEEK_SET) != 0) return UniqueFd();
  return fd;
}

std::string contents(int fd) {
  std::string text;
  if (lseek(fd, 0, SEEK_SET) != 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Runs gnuplot on `script`, its picture into `output`, its messages into
// `messages`. Its exit status, 127 when it could not be started.
int run_plotter(const std::string& script, int output, int messages) {
  const UniqueFd input = memory_file("gnuplot-script", script);
  if (!input) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Copies made by dup2 are not closed on exec, so gnuplot finds its three streams open while the
  // original memory files are closed.
  posix_spawn_file_actions_adddup2(&actions, input.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_adddup2(&actions, messages, 2);
  char* argv[] = {const_cast<char*>(kPlotter), nullptr};
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, kPlotter, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error instead of setting errno. Any such error becomes 127, the
  // status a shell gives for a command not found and the one by which draw_picture picks its
  // message.
  if (error != 0) return 127;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A gnuplot ended by a signal gives 128 plus the signal's number, as a shell would: 137 for
  // SIGKILL (9).
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

Status draw_picture(const SiteHistory& history, const std::string& path) {
  const std::optional<PictureFormat> picture = picture_format(path);
  if (!picture) {
    return Failure{"cannot draw " + path + ": the picture's name must end in .png or .svg"};
  }
  const auto unwritable = [&path](int error) {
    return Failure{format("cannot write %s: %s", path.c_str(), std::strerror(error)), error};
  };
  // The new picture is made beside the old one (or beside what a link
  // there leads to) under a name of its own, created afresh, and put in its
  // place once gnuplot has finished.
  const Result<std::string> target = link_destination(path);
  if (!target.ok()) return unwritable(target.failure().error);
  const Result<NewFile> output = create_beside(*target, ".new.", 0644);
  if (!output.ok()) return unwritable(output.failure().error);
  const std::string& fresh = output->path;
  const UniqueFd messages(memfd_create("gnuplot-messages", MFD_CLOEXEC));
  const int status =
      messages ? run_plotter(gnuplot_script(history, *picture), output->fd.get(), messages.get())
               : -1;
  struct stat drawn {};
  // A status of 0 is not enough: an empty file must not replace a good picture.
  const bool made = status == 0 && fstat(output->fd.get(), &drawn) == 0 && drawn.st_size > 0;
  if (made) {
    const Status replaced = replace_by(fresh, *target);
    if (replaced.ok()) return replaced;
    return unwritable(replaced.failure().error);
  }
  // Reached when nothing usable was drawn: the new file goes, and what was at path has not been
  // touched.
  unlink(fresh.c_str());
  if (status == 127) {
    return Failure{"cannot draw " + path +
                   ": gnuplot, which draws it, is not installed (Debian: apt-get install "
                   "gnuplot-nox)"};
  }
  if (status != 0) {
    const std::string said = messages ? contents(messages.get()) : "";
    return Failure{format("cannot draw %s: gnuplot failed (status %d)%s%s", path.c_str(), status,
                          said.empty() ? "" : ": ", said.c_str())};
  }
  return Failure{"cannot draw " + path + ": gnuplot drew nothing"};
}

}  // namespace chronex
