#include "cfggen/generator.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <vector>

namespace chronex::cfggen {

namespace {

std::string vformat(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    text.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

}  // namespace

std::string format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  return text;
}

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
