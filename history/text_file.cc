#include "history/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_owners.h"
#include "common/safe_file.h"

namespace chronex {
namespace {

bool fail(const std::string& path, int error, const std::string& what, std::string* why) {
  *why = "cannot read " + path + ": " + (what.empty() ? std::strerror(error) : what);
  errno = error;
  return false;
}

}  // namespace

bool read_text_file(const std::string& path, std::string* text, std::string* why) {
  struct stat opened {};
  const UniqueFd fd = open_without_blocking(path, O_RDONLY, &opened);
  if (!fd) return fail(path, errno, "", why);
  if (!S_ISREG(opened.st_mode)) return fail(path, EINVAL, not_regular_file(opened.st_mode), why);
  clear_nonblocking(fd.get());
  text->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(path, errno, "", why);
    if (n == 0) return true;
    text->append(buffer, static_cast<size_t>(n));
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace chronex
