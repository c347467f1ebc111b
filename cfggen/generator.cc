#include "cfggen/generator.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <string>

#include "common/text_format.h"

namespace chronex::cfggen {
namespace {

// Every line chroncfg writes on standard error goes here, after what the
// console was shown before it.
void write_error_line(Generator& generator, const std::string& line) {
  generator.out.flush();
  generator.err << line;
  generator.err.flush();
}

}  // namespace

void print(Generator& generator, const char* format, ...) {
  va_list args;
  va_start(args, format);
  generator.out << vformat(format, args);
  va_end(args);
}

void reason(Generator& generator, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  write_error_line(generator, "chroncfg: " + text + "\n");
}

void end_generator(int status) { throw GeneratorEnd{status}; }

void abnormal_end(Generator& generator) {
  write_error_line(generator, "Abnormal program termination\r\n");
  end_generator(3);
}

}  // namespace chronex::cfggen
