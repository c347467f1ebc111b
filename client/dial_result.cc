#include "client/dial_result.h"

#include <cctype>

#include "client/console_output.h"
#include "client/modem_init.h"
#include "client/modem_line.h"

namespace chronex {
namespace {

// Wait periods for the rest of a line the modem has begun: it comes at once.
constexpr int kRestWait = 3;
// Report lines passed over before the result at most, so that a modem that
// reports without end cannot hold up the call.
constexpr int kMostReports = 8;

// The words of error correction and compression on a CONNECT line, upper
// case, without their dots and hyphens (V.42 as V42, LAP-M as LAPM): a word
// that starts with one of these (MNP5, V42BIS) shows it, and so does EC
// alone. Modems set the words apart with "/", blanks or both ("1200/ARQ",
// "1200 LAPM", "1200 / ARQ").
constexpr std::string_view kMarks[] = {"ARQ", "REL", "LAPM", "MNP", "V42", "V44", "ALT"};
constexpr std::string_view kWholeMarks[] = {"EC"};

// Whether a word of a CONNECT line (upper case) names error correction or
// compression.
bool is_mark(std::string word) {
  std::string plain;
  for (const char c : word) {
    if (c != '.' && c != '-') plain += c;
  }
  const std::string_view view(plain);
  for (const std::string_view mark : kMarks) {
    if (view.substr(0, mark.size()) == mark) return true;
  }
  for (const std::string_view mark : kWholeMarks) {
    if (view == mark) return true;
  }
  return false;
}

bool has_mark(std::string_view rest) {
  size_t start = 0;
  while ((start = rest.find_first_not_of(" /,", start)) != std::string_view::npos) {
    const size_t end = rest.find_first_of(" /,", start);
    if (is_mark(std::string(rest.substr(start, end - start)))) return true;
    start = end;
  }
  return false;
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// The line that the text read last began: what follows its last CR or LF.
std::string last_line(const char* text) {
  const std::string_view all(text);
  const size_t end = all.find_last_of("\r\n");
  return std::string(end == std::string_view::npos ? all : all.substr(end + 1));
}

// The result reading stops at the first "R" of PROTOCOL, COMPRESSION and
// CARRIER; the standard's reports start with "+".
bool is_report(const std::string& start) {
  return start == "PR" || start == "COMPR" || start == "CAR" || start.rfind('+', 0) == 0;
}

// Reads the rest of a line up to its LF and appends it to `line`, without
// its CR and LF; every byte as it came goes to `raw` when that is not null.
bool read_rest(ModemLine& modem, std::string* line, std::string* raw) {
  char rest[kLineBufferSize];
  if (read_on(modem, rest, sizeof rest, '\n', 0x00, 0x00, kRestWait, raw) == 0) return false;
  for (const char* p = rest; *p != '\0'; ++p) {
    if (*p != '\r' && *p != '\n') *line += *p;
  }
  return true;
}

// A speed after the word, when one is given, other than the 1200 and 300
// bit/s of a plain modem.
bool negotiated_speed(std::string_view rest) {
  const size_t start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  const size_t end = rest.find_first_not_of("0123456789", start);
  const std::string_view digits = rest.substr(start, end - start);
  return !digits.empty() && digits != "1200" && digits != "300";
}

// What a report line names after its label, other than NONE.
bool names_something(std::string_view value) {
  const size_t start = value.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  value = value.substr(start, value.find_last_not_of(' ') - start + 1);
  return value != "NONE";
}

}  // namespace

int read_dial_result(ModemLine& modem, char* answer, int size, int wait_periods,
                     std::vector<std::string>* lines) {
  for (int reports = 0;; ++reports) {
    // After a report the result follows it at once, maybe in the same burst.
    const int count = reports == 0 ? read_line(modem, answer, size, 'Y', 'T', 'R', wait_periods)
                                   : read_on(modem, answer, size, 'Y', 'T', 'R', wait_periods);
    if (count == 0) return 0;
    std::string line = last_line(answer);
    if (reports < kMostReports && is_report(line)) {
      if (!read_rest(modem, &line, nullptr)) return 0;
      lines->push_back(line);
      continue;
    }
    if (line.size() >= 7 && line.compare(line.size() - 7, 7, "CONNECT") == 0) {
      std::string raw;
      read_rest(modem, &line, &raw);  // a rest cut short still shows what came
      modem.unread = raw;
      lines->push_back(line);
    }
    return count;
  }
}

bool shows_error_correction(std::string_view text) {
  const std::string line = upper(text);
  const std::string_view view(line);
  auto starts = [&](std::string_view label) { return view.substr(0, label.size()) == label; };
  if (starts("CONNECT")) {
    const std::string_view rest = view.substr(7);
    return has_mark(rest) || negotiated_speed(rest);
  }
  if (starts("CARRIER")) return negotiated_speed(view.substr(7));
  for (const std::string_view label : {"PROTOCOL:", "COMPRESSION:", "+ER:", "+DR:"}) {
    if (starts(label)) return names_something(view.substr(label.size()));
  }
  return false;
}

void warn_of_error_correction(Console& console, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (!shows_error_correction(line)) continue;
    report(console, Severity::kWarning,
           "the modem connected with error correction or compression (\"%s\"): it passes the "
           "service's characters on in blocks, so every on-time character comes late by an "
           "amount that changes from line to line, commonly tens to hundreds of milliseconds, "
           "and the samples, the clock setting and the logged differences are late with it. "
           "Turn it off with %s (README: \"Choosing and setting up a modem\").",
           shown(line.c_str()).c_str(), kModemInitVariable);
    return;
  }
}

}  // namespace chronex
