// The way chroncfg asks a question: print its prompt lines, take the first
// character of the answer line, print the help paragraph for "?" or the
// refusal for a character the question does not accept, discard the rest of
// the line, and ask again until an answer settles it.
#ifndef CHRONEX_CFGGEN_QUESTION_H_
#define CHRONEX_CFGGEN_QUESTION_H_

#include <functional>
#include <string>
#include <vector>

#include "cfggen/generator.h"
#include "cfggen/help_texts.h"

namespace chronex::cfggen {

struct Question {
  std::vector<std::string> prompt;  // printed in order, the last one left open
  const Paragraph& help;
  const char* refusal;  // printf format, %c the refused character
};

// What a question makes of an answer character other than "?".
enum class Outcome {
  kSettled,   // recorded; go on to the next question
  kRefused,   // not an answer: print the refusal and ask again
  kAskAgain,  // handled, with its own message printed; ask again
};

// Prints lines one after the other, nothing between them.
void print_lines(Generator& generator, const std::vector<std::string>& lines);

// Asks `question` until `answer` settles it. An answer that starts a
// sub-dialogue reads on itself; what it leaves of its lines is discarded.
void ask(Generator& generator, const Question& question,
         const std::function<Outcome(char)>& answer);

}  // namespace chronex::cfggen

#endif  // CHRONEX_CFGGEN_QUESTION_H_
