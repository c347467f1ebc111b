// The console: standard output, standard error and standard input. Line ends
// are the platform's own ("\n").
#ifndef CHRONEX_MACHINE_CONSOLE_H_
#define CHRONEX_MACHINE_CONSOLE_H_

#include <string_view>

#include "machine/severity.h"

namespace chronex {

class Console {
 public:
  virtual ~Console() = default;

  virtual void console_write(std::string_view text) = 0;  // standard output
  // One line of standard error, of `severity`: "chronex: ", `text` and a
  // line end. The machine's one reporter builds every line of standard
  // error and says each distinct line once per run; standard error is
  // reached only through it, so that the journal gets every line's priority.
  virtual void console_report(Severity severity, std::string_view text) = 0;
  // A whole line of standard error in its own words, with its line end (the
  // fatal stop's notice), through the same reporter.
  virtual void console_report_line(Severity severity, std::string_view line) = 0;
  // Reads one byte of standard input; -1 at its end, or when a stop signal
  // came while it waited.
  [[nodiscard]] virtual int console_read_char() = 0;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_CONSOLE_H_
