/*
 * Recognises the journal's stream by device and inode, marks lines with a priority, and weaves
 * standard output and standard error into one stream. JournalStream carries its state from call to
 * call, so both kinds of text must pass through the same object in the order they are written.
 */
#include "common/journal.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>

namespace chronex {

bool is_journal_stream(int fd, const char* journal_stream) {
  if (journal_stream == nullptr) return false;
  uintmax_t device = 0, inode = 0;
  char rest = 0;
  // The extra %c catches trailing text: "8:12x" fills three fields and is refused.
  if (std::sscanf(journal_stream, "%" SCNuMAX ":%" SCNuMAX "%c", &device, &inode, &rest) != 2) {
    return false;
  }
  struct stat stream {};
  return fstat(fd, &stream) == 0 && stream.st_dev == device && stream.st_ino == inode;
}

std::string journal_lines(Severity severity, std::string_view text) {
  const std::string prefix = "<" + std::to_string(static_cast<int>(severity)) + ">";
  std::string lines;
  bool line_start = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (line_start) lines += prefix;
    line_start = c == '\n';
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += c;
  }
  return lines;
}

void JournalStream::put(std::string& to, char c) {
  to += c;
  line_start_ = c == '\n';
  line_end_given_ = false;
}

// After output "abc" and error "<4>x\n", the next output "\r\nd" gives only "d", as its line end
// was already added.
std::string JournalStream::output(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (held_return_) {
      held_return_ = false;
      if (c != '\n') put(out, '\r');
    }
    if (c == '\r') {
      held_return_ = true;
    } else if (c == '\n' && line_end_given_) {
      line_end_given_ = false;
    } else {
      put(out, c);
    }
  }
  return out;
}

std::string JournalStream::error(std::string_view lines) {
  std::string out;
  if (lines.empty()) return out;
  // A carriage return held here came right before the line end added now.
  held_return_ = false;
  if (!line_start_) {
    put(out, '\n');
    // Must follow put, which clears this flag.
    line_end_given_ = true;
  }
  out += lines;
  line_start_ = lines.back() == '\n';
  return out;
}

}  // namespace chronex
