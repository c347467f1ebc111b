#include "cfggen/question.h"

#include <ostream>

#include "cfggen/answer_input.h"

namespace chronex::cfggen {

namespace {

// The refused character as the user's terminal should show it: a control
// character in caret notation (ESC as ^[, DEL as ^?), so that the start of
// an arrow key's sequence does not drive the terminal and garble the next
// prompt. The line end, CR and TAB stay as they are.
std::string visible(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u == 0x7F) return "^?";
  if (u < 0x20 && c != '\n' && c != '\r' && c != '\t') return {'^', static_cast<char>(u + '@')};
  return std::string(1, c);
}

void print_refusal(Generator& generator, const char* refusal, char c) {
  const std::string text = refusal;
  const size_t place = text.find("%c");
  generator.out << text.substr(0, place) << visible(c) << text.substr(place + 2);
}

}  // namespace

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
        print_refusal(generator, question.refusal, c);
      }
    }
    discard_rest_of_line(generator);
    if (outcome == Outcome::kSettled) {
      return;
    }
  }
}

}  // namespace chronex::cfggen
