/*
 * Loads a whole file as one string, adding the path to a failure while keeping its errno, which
 * read_site_zone compares with ENOENT, and cuts such a string into lines.
 */
#include "history/text_file.h"

#include "common/safe_file.h"

namespace chronex {

Result<std::string> read_text_file(const std::string& path) {
  Result<std::string> text = read_regular_file(path);
  if (text.ok()) return text;
  return Failure{"cannot read " + path + ": " + text.failure().why, text.failure().error};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    // The check against start keeps an empty line from looking at a character before its own
    // beginning.
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace chronex
