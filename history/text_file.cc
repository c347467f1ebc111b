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

Failure unreadable(const std::string& path, int error, const std::string& what = "") {
  return {"cannot read " + path + ": " + (what.empty() ? std::strerror(error) : what), error};
}

}  // namespace

Result<std::string> read_text_file(const std::string& path) {
  const Result<OpenedFile> opened = open_without_blocking(path, O_RDONLY);
  if (!opened.ok()) return unreadable(path, opened.failure().error);
  const mode_t kind = opened->status.st_mode;
  if (!S_ISREG(kind)) return unreadable(path, EINVAL, not_regular_file(kind));
  const int fd = opened->fd.get();
  clear_nonblocking(fd);
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unreadable(path, errno);
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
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
