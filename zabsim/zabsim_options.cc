/*
 * Turns the argument list into a ZabsimOptions, or into a Failure whose text says what was wrong.
 * The small parsers turn one value each into a number, a duration in microseconds or a date, and
 * give nothing for a value they refuse. parse_zabsim_options walks the arguments once, writing
 * into the options and the SimSetup inside them as it goes. Conflicts between options are judged
 * only after the walk, so the order of the arguments does not decide them. Nothing is opened or
 * printed here.
 */
#include "zabsim/zabsim_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "common/package_version.h"
#include "common/service.h"
#include "common/time_units.h"

namespace chronex::sim {
namespace {

// The parsers of option values: none for a value that is not one.
std::optional<int> parse_count(const char* text) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  // end == text means no digits were read, and a character left at *end means something follows
  // them, as in "7x". A number too large for long comes back as LONG_MAX and falls to the upper
  // limit, so the cast to int below cannot lose anything.
  if (end == text || *end != '\0' || n < 0 || n > 1000000) return std::nullopt;
  return static_cast<int>(n);
}

// Seconds with an optional sign and fraction, within a day either way; in
// microseconds.
std::optional<int64_t> parse_lead(const char* text) {
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  // The range is tested as a negated "inside" because strtod accepts "nan", and every comparison
  // with NaN is false. Written as two "outside" tests, NaN would pass and reach llround.
  if (end == text || *end != '\0' || !(seconds >= -kSecondsPerDay && seconds <= kSecondsPerDay))
    return std::nullopt;
  // Rounds to the nearest microsecond: 0.25 gives 250000, and 0.0000004 is 0.4 microseconds and
  // gives 0.
  return std::llround(seconds * kMicrosPerSecond);
}

// Milliseconds, a decimal fraction allowed, from 0 to `most_ms`; in
// microseconds.
std::optional<int64_t> parse_ms(const char* text, double most_ms) {
  char* end = nullptr;
  const double ms = std::strtod(text, &end);
  // Negated for NaN, as in parse_lead; this also refuses infinity, which strtod reads as a number.
  if (end == text || *end != '\0' || !(ms >= 0 && ms <= most_ms)) return std::nullopt;
  return std::llround(ms * kMicrosPerMilli);
}

// A date and time in the years a time code can name: no other can reach the
// client, and none far beyond them fits the calendar arithmetic.
std::optional<CivilTime> parse_start(const char* text) {
  CivilTime time;
  char rest = 0;
  // The closing %c is there to fail. A value that ends after the seconds yields 6 conversions, one
  // with anything behind them yields 7, and a bare date stops at 3. The && chain looks at the
  // fields only once all six are known to be filled.
  const bool valid = std::sscanf(text, "%d-%d-%d %d:%d:%d%c", &time.year, &time.month, &time.day,
                                 &time.hour, &time.minute, &time.second, &rest) == 6 &&
                     time.year >= kFirstServiceYear && time.year <= kLastServiceYear &&
                     time.month >= 1 && time.month <= 12 && time.day >= 1 && time.day <= 31 &&
                     time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 &&
                     time.second >= 0 && time.second <= 59;
  if (!valid) return std::nullopt;
  return time;
}

// A day of the calendar in the years a time code can name.
std::optional<CivilTime> parse_day(const char* text) {
  CivilTime time;
  char rest = 0;
  // Exactly 3 conversions, by the same trick: in "2016-12-31 23:59:60" the blank after the day
  // becomes a fourth and the value is refused.
  if (std::sscanf(text, "%d-%d-%d%c", &time.year, &time.month, &time.day, &rest) != 3 ||
      time.year < kFirstServiceYear || time.year > kLastServiceYear || time.month < 1 ||
      time.month > 12 || time.day < 1 || time.day > 31) {
    return std::nullopt;
  }
  // The trip to microseconds and back carries a day past the month's end into the next month.
  // 2016-06-31 comes back as 1 July, so month and day no longer match what was typed.
  const CivilTime back = from_micros(to_micros(time));
  if (back.month != time.month || back.day != time.day) return std::nullopt;  // 31 April
  return time;
}

// A line of the modem's own: not empty, no control characters.
bool printable(const char* text) {
  if (*text == '\0') return false;
  for (const char* p = text; *p != '\0'; ++p) {
    // Leaves 0x20 to 0x7E. A carriage return or line feed would split the value into several
    // lines, so "CONNECT\r\nRING" is refused at the \r.
    if (static_cast<unsigned char>(*p) < 0x20 || static_cast<unsigned char>(*p) > 0x7E) {
      return false;
    }
  }
  return true;
}

// Sets the eighth bit of every `every`-th byte the service sends, counting
// on from line to line.
void add_noise(SimSetup* setup, int every) {
  // The count lives on the heap because the lambda's own captures are const and are copied along
  // with the function. Copies of the setup therefore go on with one shared count.
  auto count = std::make_shared<long>(0);
  setup->rewrite_line = [count, every](int, std::string line) {
    for (char& c : line) {
      // `every` must not be 0, which the caller checks before it gets here. With 3, "abcd" has its
      // c changed; a following "**" holds bytes 5 and 6, so its second star is changed.
      if (++*count % every == 0) c = static_cast<char>(c | 0x80);
    }
    return line;
  };
}

// The longest delay or jitter of a way: well beyond a satellite hop.
constexpr double kMostDelayMs = 1000;

// Printed as it stands, so it has to end in its own line end. The test looks up option names in
// this text, so a new option belongs here and in the test's list.
const char kUsage[] =
    "Usage: zabsim [--rate 1200|300] [--start \"YYYY-MM-DD HH:MM:SS\" | --lead SECONDS]\n"
    "              [--busy | --no-carrier | --no-dialtone | --no-answer | --error |\n"
    "               --no-result | --silent] [--manual]\n"
    "              [--carrier-lost N] [--stops N] [--noise N] [--record FILE]\n"
    "              [--error-correction MS] [--connect LINE]... [--refuse TEXT]\n"
    "              [--leap-second YYYY-MM-DD]\n"
    "              [--delay MS] [--delay-back MS] [--jitter MS] [--seed N]\n"
    "              [--measure-after N | --no-measure]\n"
    "       zabsim --help | --version\n"
    "\n"
    "Plays a Hayes modem and the dial-up time service on a pseudo-terminal, in\n"
    "real time, and prints the terminal's path: CHRONEX_COM1=<path> chronex.\n"
    "\n"
    "  --rate 1200|300   the line's speed, whatever chronex sets\n"
    "  --start TIME      the service's UTC at the start (default: now)\n"
    "  --lead SECONDS    the service this far ahead of the system clock\n"
    "  --busy, --no-carrier, --no-dialtone, --no-answer, --error\n"
    "                    the modem's answer to the dial (default CONNECT)\n"
    "  --no-result       no answer to the dial at all\n"
    "  --silent          no answer to any command\n"
    "  --manual          the call stands from the start (manual dialing)\n"
    "  --carrier-lost N  the carrier drops after N lines\n"
    "  --stops N         the service falls silent after N lines\n"
    "  --noise N         every N-th byte of the service gets its eighth bit set\n"
    "  --record FILE     appends every byte the modem receives to FILE\n"
    "  --error-correction MS\n"
    "                    a modem with error correction: CONNECT 1200/ARQ, the\n"
    "                    service's bytes held in blocks up to MS ms (\\N0, &Q0\n"
    "                    or &M0 turn it off)\n"
    "  --connect LINE    a line of the answer to a dial that connects (repeat\n"
    "                    for more lines, in order)\n"
    "  --refuse TEXT     answers ERROR to a command line that holds TEXT\n"
    "  --leap-second DAY the service's UTC day DAY ends in a leap second,\n"
    "                    23:59:60\n"
    "  --delay MS        the telephone line's delay each way (default 0)\n"
    "  --delay-back MS   its delay from the caller back to the service\n"
    "                    (default: the same as --delay)\n"
    "  --jitter MS       each way's delay grows by up to MS, drawn afresh for\n"
    "                    each line out and each byte back\n"
    "  --seed N          the jitter's seed: the same seed, the same draws\n"
    "  --measure-after N the service times N returned on-time characters\n"
    "                    before it sends its lines early by half the round\n"
    "                    trip and ends them with # (default 1)\n"
    "  --no-measure      the service never measures: every line ends with *\n"
    "\n"
    "zabsim(1) has the details.\n";

}  // namespace

std::string zabsim_usage() { return kUsage; }

std::string zabsim_version() { return version_line("zabsim"); }

// Each value option is matched by name and by a successful parse in one condition. A refused value
// thus falls through the remaining branches to the "bad option" failure at the end. When an option
// is repeated the later one replaces the earlier, except --connect, which adds a line.
Result<ZabsimOptions> parse_zabsim_options(int argc, const char* const argv[]) {
  ZabsimOptions options;
  SimSetup& setup = options.setup;
  bool lead_given = false;
  bool delay_back_given = false;
  bool measure_given = false;
  bool never_measures = false;
  // Looks at argv[1] alone and returns at once, so whatever follows goes unread and unchecked: "-h
  // --busy" is a request for help.
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    options.request = ZabsimOptions::Request::kHelp;
    return options;
  }
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    options.request = ZabsimOptions::Request::kVersion;
    return options;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Only a look ahead. A branch that uses the value steps over it with ++i; a flag leaves it to
    // be read as the next option.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    // What a value parsed to, for the branch that parsed it.
    std::optional<int> n;
    std::optional<int64_t> us;
    std::optional<CivilTime> time;
    // The options without a value come first, so that one of them may stand last on the command
    // line, where `value` is null.
    if (option == "--busy") {
      setup.dial_result = DialResult::kBusy;
    } else if (option == "--no-carrier") {
      setup.dial_result = DialResult::kNoCarrier;
    } else if (option == "--no-dialtone") {
      setup.dial_result = DialResult::kNoDialtone;
    } else if (option == "--no-answer") {
      setup.dial_result = DialResult::kNoAnswer;
    } else if (option == "--error") {
      setup.dial_result = DialResult::kError;
    } else if (option == "--no-result") {
      setup.dial_result = DialResult::kNone;
    } else if (option == "--silent") {
      setup.modem_silent = true;
    } else if (option == "--manual") {
      setup.on_line_at_start = true;
    } else if (option == "--no-measure") {
      never_measures = true;
    } else if (value == nullptr) {
      // From here on the branches read `value`, so this test has to stay ahead of them. It also
      // catches an unknown option in last place.
      return Failure{"unknown option or missing value: " + option};
    } else if (option == "--rate" &&
               (std::strcmp(value, "1200") == 0 || std::strcmp(value, "300") == 0)) {
      options.fixed_bit_rate = std::atoi(value);
      ++i;
    } else if (option == "--start" && (time = parse_start(value))) {
      setup.service_utc_start = *time;
      // Without this flag main() overwrites the start with the system clock plus the lead.
      options.start_given = true;
      ++i;
    } else if (option == "--lead" && (us = parse_lead(value))) {
      options.lead_us = *us;
      // Kept apart from lead_us, since "--lead 0" leaves that at its default and would otherwise
      // go unnoticed beside --start.
      lead_given = true;
      ++i;
    } else if (option == "--carrier-lost" && (n = parse_count(value))) {
      // 0 is a valid count here. The default of -1 cannot be typed, as parse_count refuses
      // negative numbers, so it marks an option that was not given.
      setup.carrier_lost_after_lines = *n;
      ++i;
    } else if (option == "--stops" && (n = parse_count(value))) {
      setup.service_stops_after_lines = *n;
      ++i;
    } else if (option == "--record" && *value != '\0') {
      options.record_path = value;
      ++i;
    } else if (option == "--error-correction" && (n = parse_count(value)) && *n >= 1 &&
               *n <= 10000) {
      setup.error_correction_hold_us = *n * kMicrosPerMilli;
      ++i;
    } else if (option == "--connect" && printable(value)) {
      setup.connect_lines.push_back(value);
      ++i;
    } else if (option == "--refuse" && *value != '\0') {
      setup.refused_text = value;
      ++i;
    } else if (option == "--leap-second" && (time = parse_day(value))) {
      setup.leap_second_day = *time;
      ++i;
    } else if (option == "--delay" && (us = parse_ms(value, kMostDelayMs))) {
      setup.line_delay_us = *us;
      // The way back follows --delay until it has been set by itself. "--delay-back 80 --delay 60"
      // therefore keeps 80000 for the way back, the same as in the other order.
      if (!delay_back_given) setup.line_delay_back_us = setup.line_delay_us;
      ++i;
    } else if (option == "--delay-back" && (us = parse_ms(value, kMostDelayMs))) {
      setup.line_delay_back_us = *us;
      delay_back_given = true;
      ++i;
    } else if (option == "--jitter" && (us = parse_ms(value, kMostDelayMs))) {
      setup.line_jitter_us = *us;
      ++i;
    } else if (option == "--seed" && (n = parse_count(value))) {
      setup.line_seed = static_cast<uint32_t>(*n);
      ++i;
    } else if (option == "--measure-after" && (n = parse_count(value)) && *n >= 1 && *n <= 100) {
      // The lower limit of 1 keeps 0 free for --no-measure, which stores it after the loop.
      setup.service_round_trips = *n;
      measure_given = true;
      ++i;
    } else if (option == "--noise" && (n = parse_count(value)) && *n > 0) {
      add_noise(&setup, *n);
      ++i;
    } else {
      // Reached by an unknown option with another argument behind it and by a known one whose
      // value was refused, such as "--rate 2400".
      return Failure{"bad option: " + option + " " + value};
    }
  }
  if (lead_given && options.start_given) {
    return Failure{"--lead and --start exclude each other"};
  }
  if (never_measures && measure_given) {
    return Failure{"--measure-after and --no-measure exclude each other"};
  }
  // Applied last, so the default of 1 round trip gives way wherever --no-measure stood.
  if (never_measures) setup.service_round_trips = 0;
  return options;
}

}  // namespace chronex::sim
