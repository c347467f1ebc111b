#include "client/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace chronex {
namespace {

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "something else";
}

void refuse(Client& client, const char* name, mode_t mode) {
  client.pc.console_error(std::string("chronex: ") + name + " is " + kind_of(mode) +
                          ", not a regular file; not used\n");
}

}  // namespace

std::FILE* open_regular_file(Client& client, const char* name, const char* mode) {
  const bool append = std::strcmp(mode, "a") == 0;
  // O_NONBLOCK so that opening a FIFO returns at once instead of waiting for
  // its other end; it is cleared again for the regular file.
  const int flags = (append ? O_WRONLY | O_APPEND | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
  const int fd = open(name, flags, 0644);
  struct stat st {};
  if (fd < 0) {
    // A folder opened for writing fails with EISDIR, a FIFO with nobody
    // reading it with ENXIO: the reason is worth saying there too.
    if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) refuse(client, name, st.st_mode);
    return nullptr;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    refuse(client, name, st.st_mode);
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace chronex
