#include "cfggen/generator.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>

#include "common/text_format.h"

namespace chronex::cfggen {

void print(Generator& generator, const char* format, ...) {
  va_list args;
  va_start(args, format);
  generator.out << vformat(format, args);
  va_end(args);
}

void reason(Generator& generator, const char* format, ...) {
  va_list args;
  va_start(args, format);
  generator.out.flush();
  generator.err << "chroncfg: " << vformat(format, args) << "\n";
  generator.err.flush();
  va_end(args);
}

void end_generator(int status) { throw GeneratorEnd{status}; }

void abnormal_end(Generator& generator) {
  generator.out.flush();
  generator.err << "Abnormal program termination\r\n";
  end_generator(3);
}

}  // namespace chronex::cfggen
