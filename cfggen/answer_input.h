// Reading the user's answers from standard input.
//
// Standard input is read as a text stream: a CR right before a LF is dropped,
// so answers piped from a DOS text file read like typed ones. Every read
// first shows what has been printed, so a prompt is on the screen before the
// program waits. Where a question meets the end of input, the run ends with
// " End of input; no configuration written." and exit status 1, so an
// exhausted input is never asked again and again.
#ifndef CHRONEX_CFGGEN_ANSWER_INPUT_H_
#define CHRONEX_CFGGEN_ANSWER_INPUT_H_

#include <cstddef>
#include <string>

#include "cfggen/generator.h"

namespace chronex::cfggen {

// The first character of an answer: the next character of input, which is
// "\n" for an empty line.
char read_answer_char(Generator& generator);

// Skips what is left of the current answer line, its line end included. Does
// nothing when the last character read already ended the line. The end of
// input ends the line too; the next read reports it.
void discard_rest_of_line(Generator& generator);

// The most of an answer line that is kept: far more than any answer may
// hold, so a line cut here is still refused as too long or not a number.
inline constexpr size_t kMaxAnswerLineLength = 256;

// The next input line, without its line end, cut to kMaxAnswerLineLength
// characters (the rest of it is read and dropped). A last line that the end
// of input cuts short counts as a line; the end of input before any
// character of it ends the run.
[[nodiscard]] std::string read_answer_line(Generator& generator);

}  // namespace chronex::cfggen

#endif  // CHRONEX_CFGGEN_ANSWER_INPUT_H_
