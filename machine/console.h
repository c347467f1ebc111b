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
  // Whole lines of standard error, each with its line end, of one severity:
  // the one way to standard error, so that the journal gets every line's
  // priority.
  virtual void console_error(Severity severity, std::string_view text) = 0;
  // Reads one byte of standard input; -1 at its end, or when a stop signal
  // came while it waited.
  virtual int console_read_char() = 0;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_CONSOLE_H_
