/*
 * Builds the "chronex: ..." lines and passes each distinct one to the writer once.
 */
#include "platform/reasons.h"

#include <cstring>

namespace chronex {

void Reasons::report(const std::string& text, Severity severity) {
  const std::string line = "chronex: " + text + "\n";
  // The severity is not part of the key: the same text at another severity is also dropped.
  if (!written_.insert(line).second) return;
  write_(severity, line);
}

void Reasons::report_error(const std::string& what, int error, Severity severity) {
  report(what + ": " + std::strerror(error), severity);
}

}  // namespace chronex
