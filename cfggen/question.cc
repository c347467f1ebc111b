#include "cfggen/question.h"

#include <ostream>

#include "cfggen/answer_input.h"

namespace chronex::cfggen {

void print_lines(Generator& generator, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    generator.out << line;
  }
}

void ask(Generator& generator, const Question& question,
         const std::function<Outcome(char)>& answer) {
  for (;;) {
    print_lines(generator, question.prompt);
    const char c = read_answer_char(generator);
    Outcome outcome = Outcome::kAskAgain;
    if (c == '?') {
      print_lines(generator, question.help);
    } else {
      outcome = answer(c);
      if (outcome == Outcome::kRefused) {
        print(generator, question.refusal, c);
      }
    }
    discard_rest_of_line(generator);
    if (outcome == Outcome::kSettled) {
      return;
    }
  }
}

}  // namespace chronex::cfggen
