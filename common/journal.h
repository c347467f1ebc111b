// The priorities of chronex's lines on standard error, and the systemd
// journal's way of taking them.
//
// Everything chronex says on standard error is a whole line of one of three
// kinds: an error (the run went wrong, its exit status is not 0), a warning
// (something failed that the call could do without) or news (the summary of
// a call that did all it was asked). When standard error is the journal's
// stream, systemd tells so in JOURNAL_STREAM ("DEVICE:INODE" of that
// stream); each line then opens with the journal's priority, "<3>", "<4>"
// or "<6>", so that `journalctl -p warning` shows the calls that went wrong.
// A terminal or a file gets the lines as they are.
//
// Under a systemd unit standard output usually goes to the journal too, on
// the same stream (StandardError=inherit): journald cuts that stream into
// messages at line ends and reads a priority only at the start of one.
// Standard output's prints begin with their line end rather than close with
// one, so a standard-error line written after one would be glued to it,
// and its priority read as text. JournalStream puts each standard-error
// line on a line of its own there, and drops the carriage return of every
// CR LF, which the journal would keep as a character of the message.
#ifndef CHRONEX_COMMON_JOURNAL_H_
#define CHRONEX_COMMON_JOURNAL_H_

#include <string>
#include <string_view>

#include "machine/severity.h"

namespace chronex {

// Whether descriptor `fd` is the stream that `journal_stream` (the value of
// JOURNAL_STREAM, or null when it is unset) names.
[[nodiscard]] bool is_journal_stream(int fd, const char* journal_stream);

// `text`, one or more lines each with its line end, as the journal is to
// get them: every line opened by "<N>" for `severity`, and a carriage
// return before a line end dropped (the journal shows it as a character).
[[nodiscard]] std::string journal_lines(Severity severity, std::string_view text);

// The bytes of the one journal stream that standard output, standard error
// or both are given, in the order they are written. A line break added
// before a standard-error line stands for standard output's next line end,
// which is then left out, so that the journal gets standard output's lines
// as they are, standard error's between them.
class JournalStream {
 public:
  // Standard output's `text` as the journal is to get it. A carriage return
  // at its end is held until the next byte shows whether a line end follows
  // (one left held at the end of the run goes: the stream's end ends the line).
  [[nodiscard]] std::string output(std::string_view text);
  // Standard error's whole `lines` (already marked, journal_lines), on a
  // line of their own.
  [[nodiscard]] std::string error(std::string_view lines);

 private:
  void put(std::string& to, char c);

  bool line_start_ = true;       // the last byte given out was a line end
  bool held_return_ = false;     // a carriage return not yet given out
  bool line_end_given_ = false;  // standard output's next line end was added already
};

}  // namespace chronex

#endif  // CHRONEX_COMMON_JOURNAL_H_
