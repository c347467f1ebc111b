// The settings record's defaults and read_config, the reader of chronex.cfg.
//
// The file is read one character at a time, carriage returns dropped, so that
// the DOS line ends the generator writes (CR LF) come through as a bare LF.
// Option letters that are wrong only cost a warning and their default; any
// other deviation from the five-line format stops the run.
#include "client/configuration.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/config_format.h"
#include "common/result.h"
#include "common/safe_file.h"
#include "common/service.h"
#include "common/text_format.h"

namespace chronex {

Configuration::Configuration() {
  char* out = dialcmd.data();
  std::memcpy(out, "ATDT9,", 6);
  std::memcpy(out + 6, service_number, 7);
  out[13] = '\r';
}

namespace {

const char kSyntaxError[] = "\n Syntax error in config. file ";

// Marks that no character has been put back (EOF itself can be).
constexpr int kNothing = EOF - 1;

// The reader's state: what it has read so far, the open file and one
// character put back.
struct Reader {
  ConfigRead& out;
  std::FILE* file;
  int pushed = kNothing;
};

// Thrown, within the reader, at the first thing that makes the file
// malformed, from as deep as the character that shows it; read_config keeps
// it as the fault. An exception because the reading just stops there, as
// the written reader does, and every step would otherwise pass it back up.
struct Malformed {
  ConfigFault fault;
};

// The next character of the file with every CR dropped; EOF at its end.
int next(Reader& in) {
  if (in.pushed != kNothing) {
    const int c = in.pushed;
    in.pushed = kNothing;
    return c;
  }
  int c;
  do {
    c = std::getc(in.file);
  } while (c == '\r');
  return c;
}

// Stops reading: standard output is to show `shown`, and `why` says it
// again in words on standard error.
[[noreturn]] void stop(const std::string& shown, const char* why) { throw Malformed{{shown, why}}; }

[[noreturn]] void premature_eof() {
  stop(format("%s %s", kSyntaxError, " -- premature EOF \n "),
       "the file ends before its five lines");
}

// The next character; the end of the file stops the run.
int next_or_stop(Reader& in) {
  const int c = next(in);
  if (c == EOF) premature_eof();
  return c;
}

void skip_line(Reader& in) {
  while (next_or_stop(in) != '\n') {
  }
}

// Line 1: the dial text behind "ATD", closed by "\r" and the zero.
void read_dial_text(Reader& in) {
  char* text = in.out.config.dialcmd.data() + 3;
  for (int i = 0; i <= kMaxDialTextLength; ++i) {
    const int c = next_or_stop(in);
    if (c == '\n') {
      text[i] = '\r';
      text[i + 1] = '\0';
      return;
    }
    text[i] = static_cast<char>(c);
  }
  stop(format("%s -- telephone # too long. \n", kSyntaxError),
       "line 1, the dial text, is too long");
}

// One option letter of line 2: 1 for its yes, 0 for its no, otherwise the
// column's warning and `fallback`.
int16_t option(Reader& in, const OptionColumn& option, int16_t fallback) {
  const int c = std::tolower(next_or_stop(in));
  if (c == option.yes) return 1;
  if (c == option.no) return 0;
  in.out.notices.push_back(
      {format("\n Warning, Line 2 Char %d not %c or %c -- %c assumed.", option.column, option.yes,
              option.no, fallback ? option.yes : option.no),
       ""});
  return fallback;
}

// Line 2: the port digit and the five option letters.
void read_options(Reader& in) {
  Configuration& config = in.out.config;
  const int port = next_or_stop(in);
  if (port != '1' && port != '2') {
    stop(format("%s -- comport not 1 or 2 \n", kSyntaxError),
         "line 2 does not start with the port, 1 or 2");
  }
  config.cmport = static_cast<int16_t>(port - '1');
  config.echo = option(in, kEchoColumn, 1);
  config.hs = option(in, kSpeedColumn, 1);
  config.lpt1 = option(in, kPulseColumn, 0);
  config.setclk = option(in, kSetColumn, 0);
  config.wrtfile = option(in, kFileColumn, 0);
}

// A decimal integer at the reader's position: an optional sign, then at
// least one digit. Values beyond the 16 bits of the fields are clamped, so a
// huge number keeps its sign and never wraps into an ordinary one. Returns
// false, having consumed what it looked at, when no digit follows.
bool read_integer(Reader& in, int16_t* value) {
  int c = next(in);
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = next(in);
  if (!std::isdigit(c)) {
    in.pushed = c;
    return false;
  }
  long magnitude = 0;
  for (; std::isdigit(c); c = next(in)) {
    magnitude = std::min(magnitude * 10 + (c - '0'), 32768L);
  }
  in.pushed = c;
  const long signed_value = negative ? -magnitude : std::min(magnitude, 32767L);
  *value = static_cast<int16_t>(signed_value);
  return true;
}

[[noreturn]] void bad_time_zone() {
  stop(format("\n %s -- syntax error in Line 3 -- utc dif.\n", kSyntaxError),
       "line 3 is not a time zone");
}

// Line 3: a zone letter, or a whole number of hours from -24 to +24. A
// number that does not form, or is out of range, is as wrong as a bad letter.
void read_time_zone(Reader& in) {
  const int c = next(in);
  int16_t& utcdif = in.out.config.utcdif;
  if (const ZoneLetter* zone = zone_of_letter(c)) {
    utcdif = static_cast<int16_t>(zone->utc_offset_hours);
    return;
  }
  if (c != '+' && c != '-' && !std::isdigit(c)) bad_time_zone();
  in.pushed = c;
  int16_t hours = 0;
  if (!read_integer(in, &hours) || hours < -kMaxUtcOffsetHours || hours > kMaxUtcOffsetHours) {
    bad_time_zone();
  }
  utcdif = hours;
}

void skip_space(Reader& in) {
  int c;
  do {
    c = next(in);
  } while (c != EOF && std::isspace(c));
  in.pushed = c;
}

// Lines 4 and 5: the daylight-saving flag and the CMOS-clock flag, two
// integers anywhere in the rest of the file. The file ending before the
// first of them, even just behind its sign, is a premature end.
void read_flags(Reader& in) {
  Configuration& config = in.out.config;
  skip_space(in);
  if (in.pushed == EOF) premature_eof();
  if (read_integer(in, &config.dsflag)) {
    skip_space(in);
    if (read_integer(in, &config.atflag)) return;
  } else if (in.pushed == EOF) {
    premature_eof();
  }
  stop(format("%s -- syntax error in AT flag or ds flag \n", kSyntaxError),
       "lines 4 and 5 are not the daylight-saving and CMOS flags");
}

}  // namespace

ConfigRead read_config() {
  ConfigRead out;
  const Result<UniqueFile> file = open_regular_file(kConfigFileName, "r");
  if (!file.ok()) {
    const Failure& failure = file.failure();
    // A missing file is the ordinary way to run on the defaults; one that is
    // there but cannot be read is a mistake the user should hear of.
    out.notices.push_back(
        {"\n can't open file chronex.cfg, use default configuration.",
         failure.error != ENOENT ? "cannot read chronex.cfg: " + failure.why : ""});
    return out;
  }
  Reader in{out, file->get()};
  try {
    read_dial_text(in);
    read_options(in);
    skip_line(in);
    read_time_zone(in);
    skip_line(in);
    read_flags(in);
  } catch (const Malformed& malformed) {
    out.fault = malformed.fault;
  }
  return out;
}

}  // namespace chronex
