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

}  // namespace chronex

#endif  // CHRONEX_COMMON_JOURNAL_H_
