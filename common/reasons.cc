#include "common/reasons.h"

#include <cstring>

namespace chronex {
namespace {

// The one place where a line of standard error gets the program's name.
std::string line_of(std::string_view text) {
  std::string line = "chronex: ";
  line += text;
  line += '\n';
  return line;
}

}  // namespace

bool Reasons::Written::first(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex);
  return lines.insert(line).second;
}

Reasons::Reasons(Writer write) : write_(std::move(write)), written_(std::make_shared<Written>()) {}

void Reasons::report(std::string_view text, Severity severity) {
  report_line(line_of(text), severity);
}

void Reasons::report_error(const std::string& what, int error, Severity severity) {
  report(what + ": " + std::strerror(error), severity);
}

// The record is taken under its lock, the line written outside it: the
// writer may take locks of its own, which its thread holds while it asks a
// line maker.
void Reasons::report_line(std::string_view line, Severity severity) {
  const std::string whole(line);
  if (written_->first(whole)) write_(severity, whole);
}

Reasons::LineMaker Reasons::line_maker() const {
  return [written = written_](std::string_view text) {
    std::string line = line_of(text);
    return written->first(line) ? line : std::string();
  };
}

}  // namespace chronex
