/*
 * Turns a SiteState into the text of the state file and back, and moves that text to and from
 * disk. Reading goes from read_state_file to parse_state, which hands each line after the header
 * to parse_line and so to the parser for its key; the state changes only once a whole line has
 * proved good. Writing goes from write_state_file through state_text to a new file, which takes
 * the old one's place only when it is complete and forced to disk.
 */
#include "common/site_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/file_kind.h"
#include "common/file_owners.h"
#include "common/safe_file.h"
#include "common/time_units.h"

namespace chronex {
namespace {

// A state file of kLoggedKept lines is some 300 kB; a file far larger is
// no state file, and is not read into memory.
constexpr size_t kLargestFile = 4 << 20;
// The largest offset read, in whole seconds: more than 300 years.
constexpr int64_t kLargestSeconds = 10'000'000'000;

struct ClocksSetWord {
  ClocksSet set;
  const char* text;
};
// Both directions use this table, so a new ClocksSet value needs a row here; without one
// clocks_set_text would write it as "none".
constexpr ClocksSetWord kClocksSetWords[] = {{ClocksSet::kNone, "none"},
                                             {ClocksSet::kComputer, "computer"},
                                             {ClocksSet::kCmos, "cmos"},
                                             {ClocksSet::kComputerAndCmos, "computer+cmos"}};

// Seconds with a sign and `decimals` places (6, or fewer when `trim` drops
// trailing zeros, down to none), exactly.
std::string seconds_text(int64_t micros, bool trim) {
  // The sign is written apart from the digits, as -0.37 has a whole part of 0 that could not carry
  // it. Negating as unsigned also holds for the lowest int64_t, whose magnitude no int64_t can
  // hold.
  const uint64_t magnitude = micros < 0 ? -static_cast<uint64_t>(micros) : micros;
  char text[48];
  std::snprintf(text, sizeof text, "%c%" PRIu64 ".%06" PRIu64, micros < 0 ? '-' : '+',
                magnitude / kMicrosPerSecond, magnitude % kMicrosPerSecond);
  std::string result = text;
  // 41'000'000 is "+41.000000" here, "+41." once the zeros are gone, and "+41" at last; the point
  // stops the loop before it reaches zeros of the whole part.
  if (trim) {
    while (result.back() == '0') result.pop_back();
    if (result.back() == '.') result.pop_back();
  }
  return result;
}

// "+41", "-0.37", "267.300000": an optional sign, digits, and optionally a
// point and more digits; to microseconds, rounded at the seventh decimal.
std::optional<int64_t> parse_seconds(std::string_view text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  int64_t whole = 0;
  const size_t digits_from = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole = whole * 10 + (text[i] - '0');
    // Checked at each digit, so `whole` cannot overflow however many digits follow, and its
    // product with kMicrosPerSecond below stays near 10^16, well within int64_t.
    if (whole > kLargestSeconds) return std::nullopt;
  }
  if (i == digits_from) return std::nullopt;
  int64_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    int64_t scale = kMicrosPerSecond;
    bool round_up = false;
    const size_t fraction_from = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // The first decimal is worth 100'000 microseconds and the sixth 1. The seventh only decides
      // the rounding; later ones must be digits but count for nothing.
      if (scale > 1) {
        scale /= 10;
        fraction += (text[i] - '0') * scale;
      } else if (i == fraction_from + 6) {
        round_up = text[i] >= '5';
      }
    }
    if (i == fraction_from) return std::nullopt;
    // For ".9999995" this makes `fraction` 1'000'000, which the sum below carries into the
    // seconds. The sign comes last, so halves round away from zero.
    if (round_up) ++fraction;
  }
  if (i != text.size()) return std::nullopt;
  const int64_t micros = whole * kMicrosPerSecond + fraction;
  return negative ? -micros : micros;
}

// The words of `line`, split at single spaces.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> result;
  size_t start = 0;
  // The step past the last character closes the last word. Two spaces in a row give an empty word,
  // which none of the field parsers takes.
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ' ') {
      result.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  return result;
}

std::optional<int> parse_status(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int status = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    status = status * 10 + (c - '0');
  }
  if (status > 255) return std::nullopt;
  return status;
}

bool parse_last_call(std::string_view rest, SiteState& state) {
  const std::vector<std::string_view> w = words(rest);
  if (w.size() != 3) return false;
  const std::optional<int64_t> start = parse_utc_text(w[0]);
  const std::optional<int64_t> end = parse_utc_text(w[1]);
  const std::optional<int> status = parse_status(w[2]);
  if (!start || !end || !status) return false;
  // A last-summary line may have come first and made the entry, so its summary is kept; a repeated
  // last-call line overwrites the earlier times and status.
  if (!state.last_call) state.last_call.emplace();
  state.last_call->start_utc_s = *start;
  state.last_call->end_utc_s = *end;
  state.last_call->status = *status;
  return true;
}

bool parse_logged(std::string_view rest, SiteState& state) {
  const std::vector<std::string_view> w = words(rest);
  if (w.size() != 4) return false;
  LoggedOffsets logged;
  const std::optional<int64_t> line_utc = parse_utc_text(w[0]);
  const std::optional<int64_t> computer = parse_seconds(w[1]);
  const std::optional<ClocksSet> set = parse_clocks_set(w[3]);
  if (!line_utc || !computer || !set) return false;
  logged.line_utc_s = *line_utc;
  logged.computer_us = *computer;
  logged.set = *set;
  // "-" leaves `cmos_us` empty, which means not read and differs from an offset of 0. Anything
  // else must parse, or the whole line is refused before it is added.
  if (w[2] != "-") {
    logged.cmos_us = parse_seconds(w[2]);
    if (!logged.cmos_us) return false;
  }
  state.logged.push_back(logged);
  return true;
}

// One line of the file after the first; false when it cannot be read.
bool parse_line(std::string_view line, SiteState& state) {
  // Only the first space divides key from rest, so a summary keeps its own spaces.
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  const std::string_view key = line.substr(0, space);
  const std::string_view rest = line.substr(space + 1);
  if (key == "last-call") return parse_last_call(rest, state);
  if (key == "logged") return parse_logged(rest, state);
  if (key == "last-summary") {
    if (!state.last_call) state.last_call.emplace();
    state.last_call->summary = std::string(rest);
    return true;
  }
  return false;
}

StateReading unreadable(std::string why) {
  StateReading reading;
  reading.kind = StateReading::Kind::kUnreadable;
  reading.why = std::move(why);
  return reading;
}

bool write_all(int fd, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool LoggedOffsets::operator==(const LoggedOffsets& other) const {
  return line_utc_s == other.line_utc_s && computer_us == other.computer_us &&
         cmos_us == other.cmos_us && set == other.set;
}

std::string utc_text(int64_t utc_s) {
  const time_t seconds = static_cast<time_t>(utc_s);
  tm fields{};
  if (gmtime_r(&seconds, &fields) == nullptr) return "?";
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", fields.tm_year + 1900,
                fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
  return text;
}

std::optional<int64_t> parse_utc_text(std::string_view text) {
  // Exactly "YYYY-MM-DDTHH:MM:SSZ".
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kShape.size()) return std::nullopt;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return std::nullopt;
  }
  auto number = [&](size_t at, size_t length) {
    int value = 0;
    for (size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  tm fields{};
  fields.tm_year = number(0, 4) - 1900;
  fields.tm_mon = number(5, 2) - 1;
  fields.tm_mday = number(8, 2);
  fields.tm_hour = number(11, 2);
  fields.tm_min = number(14, 2);
  fields.tm_sec = number(17, 2);
  // timegm rewrites `fields` in place, so the values as given are kept to compare. 2026-02-30
  // comes back as 2 March and is refused, as is a second of 60, which becomes the next minute.
  const tm given = fields;
  const time_t seconds = timegm(&fields);
  // timegm carries a day 31 of a short month into the next: such a date is
  // not one.
  if (fields.tm_year != given.tm_year || fields.tm_mon != given.tm_mon ||
      fields.tm_mday != given.tm_mday || fields.tm_hour != given.tm_hour ||
      fields.tm_min != given.tm_min || fields.tm_sec != given.tm_sec) {
    return std::nullopt;
  }
  return static_cast<int64_t>(seconds);
}

const char* clocks_set_text(ClocksSet set) {
  for (const ClocksSetWord& word : kClocksSetWords) {
    if (word.set == set) return word.text;
  }
  return "none";
}

std::optional<ClocksSet> parse_clocks_set(std::string_view text) {
  for (const ClocksSetWord& word : kClocksSetWords) {
    if (text == word.text) return word.set;
  }
  return std::nullopt;
}

std::string state_text(const SiteState& state) {
  std::string text = std::string(kStateHeader) + "\n";
  if (state.last_call) {
    const LastCall& call = *state.last_call;
    text += "last-call " + utc_text(call.start_utc_s) + " " + utc_text(call.end_utc_s) + " " +
            std::to_string(call.status) + "\n";
    std::string summary = call.summary;
    for (char& c : summary) {
      // A line feed in the summary would otherwise end the line and start another. Where char is
      // signed, bytes from 0x80 up are negative and fall under the first test; elsewhere the
      // second catches them.
      if (c < 0x20 || c > 0x7E) c = '?';
    }
    text += "last-summary " + summary + "\n";
  }
  const size_t first = state.logged.size() > kLoggedKept ? state.logged.size() - kLoggedKept : 0;
  for (size_t i = first; i < state.logged.size(); ++i) {
    const LoggedOffsets& logged = state.logged[i];
    text += "logged " + utc_text(logged.line_utc_s) + " " +
            seconds_text(logged.computer_us, false) + " " +
            (logged.cmos_us ? seconds_text(*logged.cmos_us, true) : "-") + " " +
            clocks_set_text(logged.set) + "\n";
  }
  return text;
}

StateReading parse_state(std::string_view text) {
  const size_t first_end = text.find('\n');
  if (text.substr(0, first_end) != kStateHeader) {
    return unreadable(std::string("it does not start with \"") + kStateHeader + "\"");
  }
  StateReading reading;
  reading.kind = StateReading::Kind::kRead;
  // Without this case npos + 1 would wrap to 0 and the header would be read again as a line.
  size_t at = first_end == std::string_view::npos ? text.size() : first_end + 1;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (!line.empty() && !parse_line(line, reading.state)) ++reading.lines_skipped;
    at = end + 1;
  }
  return reading;
}

StateReading read_state_file(const std::string& path) {
  const Result<std::string> text = read_regular_file(path, kLargestFile);
  if (!text.ok()) {
    // A file that is not there is no error: the default reading has kind kMissing. Any other
    // failure is reported as unreadable with its reason.
    if (text.failure().error == ENOENT) return StateReading{};
    return unreadable(text.failure().why);
  }
  return parse_state(*text);
}

Status write_state_file(const std::string& path, const SiteState& state) {
  // The new file is made beside the link's destination, not beside the link, so that the rename
  // replaces the file and leaves the link.
  const Result<std::string> destination = link_destination(path);
  if (!destination.ok()) {
    const int error = destination.failure().error;
    return Failure{std::strerror(error), error};
  }
  const std::string& target = *destination;
  struct stat st {};
  // A failed stat, as for a file not yet there, goes on to the creation below. The test keeps the
  // rename from putting a regular file in place of a FIFO or device.
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return Failure{std::string(file_kind(st.st_mode)) + " stands in its place", EINVAL};
  }
  Result<NewFile> fresh = create_beside(target, ".new.", 0644);
  if (!fresh.ok()) {
    return Failure{"cannot create a new file " + target + ".new.*: " + fresh.failure().why,
                   fresh.failure().error};
  }
  const std::string text = state_text(state);
  const bool good = write_all(fresh->fd.get(), text) && fsync(fresh->fd.get()) == 0;
  // errno is taken before close and unlink can change it. When write_all fails fsync is not
  // called, so the value is that of the first failure; a failed close counts only if nothing
  // failed before it.
  int error = good ? 0 : errno;
  const Status closed = fresh->fd.close();
  if (!closed.ok() && error == 0) error = closed.failure().error;
  if (error != 0) {
    unlink(fresh->path.c_str());
    return Failure{std::strerror(error), error};
  }
  return replace_by(fresh->path, target);
}

}  // namespace chronex
