#include "history/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_owners.h"

namespace chronex {
namespace {

bool fail(const std::string& path, int error, const char* what, std::string* why) {
  *why = "cannot read " + path + ": " + (what != nullptr ? what : std::strerror(error));
  errno = error;
  return false;
}

}  // namespace

bool read_text_file(const std::string& path, std::string* text, std::string* why) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the regular file
  // it is checked to be reads as ever.
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return fail(path, errno, nullptr, why);
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) return fail(path, errno, nullptr, why);
  if (!S_ISREG(status.st_mode)) return fail(path, EINVAL, "not a regular file", why);
  text->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(path, errno, nullptr, why);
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
