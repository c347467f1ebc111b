#include "client/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_kind.h"

namespace chronex {
namespace {

bool refused_kind(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISDIR(mode); }

std::FILE* refuse(int fd, mode_t mode, std::string* why) {
  if (fd >= 0) close(fd);
  *why = std::string(file_kind(mode)) + ", not a regular file";
  errno = EINVAL;
  return nullptr;
}

}  // namespace

std::FILE* open_regular_file(const char* name, const char* mode, std::string* why) {
  const bool append = std::strcmp(mode, "a") == 0;
  // O_NONBLOCK so that opening a FIFO returns at once instead of waiting for
  // its other end; it is cleared again for the file taken.
  const int flags = (append ? O_WRONLY | O_APPEND | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
  const int fd = open(name, flags, 0644);
  struct stat st {};
  if (fd < 0) {
    const int error = errno;
    // A FIFO opened for writing with nobody reading it fails with ENXIO:
    // what it is says more than that.
    if (error == ENXIO && stat(name, &st) == 0 && refused_kind(st.st_mode)) {
      return refuse(-1, st.st_mode, why);
    }
    *why = std::strerror(error);
    errno = error;
    return nullptr;
  }
  if (fstat(fd, &st) == 0 && refused_kind(st.st_mode)) return refuse(fd, st.st_mode, why);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) {
    *why = std::strerror(errno);
    close(fd);
  }
  return file;
}

}  // namespace chronex
