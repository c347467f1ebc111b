// The console of the Linux PC: standard output and standard error written
// by a thread of their own, so that a terminal that takes nothing (stopped
// with Ctrl-S, a pager that is not read) never holds up the line, the pulse,
// the echo or the hang-up.
//
// What cannot be written yet waits in one queue for both streams, in the
// order it came, up to a bound (1 MB). Beyond it output is dropped, and once
// the console takes output again standard error says how much. A stream
// whose reader has gone (EPIPE, as in `chronex | head`) takes nothing more
// and the rest for it is dropped silently.
//
// Every line of standard error passes here, so this is where it gets the
// journal's priority when standard error is the journal, and where both
// outputs are kept apart on the journal's one stream (common/journal.h). The
// lines themselves are the reporter's (common/reasons.h), the note on dropped
// output too.
//
// At the end the queue is given a few seconds to drain, then the program
// goes its way. When standard output is a terminal and the last byte for it
// was not a line end, one is added, so that the shell's prompt starts on a
// line of its own.
#ifndef CHRONEX_PLATFORM_CONSOLE_WRITER_H_
#define CHRONEX_PLATFORM_CONSOLE_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/journal.h"
#include "common/reasons.h"

namespace chronex {

inline constexpr size_t kConsoleQueueLimit = 1 << 20;     // bytes waiting, at most
inline constexpr int64_t kConsoleDrainLimitUs = 3000000;  // given at the end

class ConsoleWriter {
 public:
  // Either output is taken for the journal's stream when JOURNAL_STREAM
  // names its descriptor. The note on dropped output is made by `note_line`.
  ConsoleWriter(int output_fd, int error_fd, Reasons::LineMaker note_line,
                size_t limit = kConsoleQueueLimit);
  // Finishes with the usual drain limit.
  ~ConsoleWriter();
  ConsoleWriter(const ConsoleWriter&) = delete;
  ConsoleWriter& operator=(const ConsoleWriter&) = delete;

  // Queue `text` for standard output, or whole lines of `severity` for
  // standard error; never blocks.
  void write_output(std::string_view text);
  void write_error(Severity severity, std::string_view text);
  // `text` (whole lines) as write_error would write it, for a part that
  // must write it itself.
  [[nodiscard]] std::string error_line(Severity severity, std::string_view text) const;

  // Adds the line end a terminal needs, then waits until everything is
  // written or `limit_us` has passed. Later writes are dropped.
  void finish(int64_t limit_us = kConsoleDrainLimitUs);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;  // the writer thread holds it too
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_CONSOLE_WRITER_H_
