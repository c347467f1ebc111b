// One run of chroncfg: the settings record it fills from the user's answers,
// the console it talks on, and the ways the run ends before the file is
// written.
#ifndef CHRONEX_CFGGEN_GENERATOR_H_
#define CHRONEX_CFGGEN_GENERATOR_H_

#include <iosfwd>
#include <string>

#include "common/config_format.h"

namespace chronex::cfggen {

// The name an existing chronex.cfg (common/config_format.h) can be given.
inline constexpr char kOldConfigFileName[] = "config.old";

// The answers, as they become the five lines of chronex.cfg.
struct Answers {
  std::string dial_text;    // line 1, at most kMaxDialTextLength characters
  int port = 1;             // line 2 column 1: 1 = COM1, 2 = COM2
  char echo = 'e';          // column 2: "e" the modem echoes commands, "b" blind
                            // (the columns' letters: common/config_format.h)
  char speed = 'h';         // column 3: h 1200 bit/s, l 300 bit/s, in the case typed
  char pulse = 'n';         // column 4: y pulse the printer port, n not, as typed
  char set = 's';           // column 5: s set the clocks, d compare only, as typed
  char file = 'n';          // column 6: "a" append differences to chronex.dif, "n" not
  std::string time_zone;    // line 3: a zone letter as typed, or up to three of "+-0..9"
  int daylight_saving = 1;  // line 4: 1 apply the service's daylight-saving flag
  int cmos = 1;             // line 5: 1 the machine has a CMOS battery clock
};

struct Generator {
  Generator(std::istream& in, std::ostream& out, std::ostream& err) : in(in), out(out), err(err) {}
  std::istream& in;   // the answers
  std::ostream& out;  // banner, prompts, help and messages
  std::ostream& err;  // the fatal stop's notice
  // The last character taken from `in` ended its line, or none was taken
  // yet: there is nothing of the current answer line left to discard.
  bool line_ended = true;
  Answers answers;
  // The user chose to keep the existing chronex.cfg as config.old; it is
  // renamed when the new file is put in place.
  bool keep_old = false;
};

// Thrown to end the run early with an exit status; run_chroncfg returns it.
// The dialogue ends from deep inside a question (the end of input, a stop,
// a file that cannot be made), in the middle of asking, and every such way
// leads to the one exit: a jump, not a result each question would hand up.
struct GeneratorEnd {
  int status;
};

// Formatted output to the console, as printf.
void print(Generator& generator, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One line on standard error, "chroncfg: " and the formatted text: the file
// and the system's reason behind a failure that the console reports in its
// own fixed words.
void reason(Generator& generator, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Ends the run with an exit status; the caller has printed its message.
[[noreturn]] void end_generator(int status);

// The fatal stop: "Abnormal program termination" and CR LF on standard
// error, exit status 3. The caller has printed its own message first.
[[noreturn]] void abnormal_end(Generator& generator);

}  // namespace chronex::cfggen

#endif  // CHRONEX_CFGGEN_GENERATOR_H_
