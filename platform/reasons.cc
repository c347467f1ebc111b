#include "platform/reasons.h"

#include <cstring>

namespace chronex {

void Reasons::report(const std::string& text) {
  const std::string line = "chronex: " + text + "\n";
  if (!written_.insert(line).second) return;
  write_(line);
}

void Reasons::report_error(const std::string& what, int error) {
  report(what + ": " + std::strerror(error));
}

}  // namespace chronex
