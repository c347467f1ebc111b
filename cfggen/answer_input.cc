#include "cfggen/answer_input.h"

#include <istream>
#include <ostream>

namespace chronex::cfggen {

namespace {

// The next character of the text stream, or EOF.
int get_text_char(Generator& generator) {
  int c = generator.in.get();
  if (c == '\r' && generator.in.peek() == '\n') {
    c = generator.in.get();
  }
  generator.line_ended = c == '\n' || c == std::istream::traits_type::eof();
  return c;
}

[[noreturn]] void end_of_input(Generator& generator) {
  print(generator, "\n End of input; no configuration written.\n");
  end_generator(1);
}

}  // namespace

char read_answer_char(Generator& generator) {
  generator.out.flush();
  const int c = get_text_char(generator);
  if (c == std::istream::traits_type::eof()) {
    end_of_input(generator);
  }
  return static_cast<char>(c);
}

void discard_rest_of_line(Generator& generator) {
  while (!generator.line_ended) {
    get_text_char(generator);
  }
}

std::string read_answer_line(Generator& generator) {
  generator.out.flush();
  std::string line;
  for (;;) {
    const int c = get_text_char(generator);
    if (c == '\n') {
      return line;
    }
    if (c == std::istream::traits_type::eof()) {
      if (line.empty()) {
        end_of_input(generator);
      }
      return line;
    }
    // What lies beyond the bound is read and dropped: the line stays too
    // long for any answer, and its length costs no memory.
    if (line.size() < kMaxAnswerLineLength) line += static_cast<char>(c);
  }
}

}  // namespace chronex::cfggen
