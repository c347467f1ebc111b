#include "client/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/file_kind.h"

namespace chronex {
namespace {

bool refused_kind(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISDIR(mode); }

UniqueFile refuse(mode_t mode, std::string* why) {
  *why = std::string(file_kind(mode)) + ", not a regular file";
  errno = EINVAL;
  return nullptr;
}

}  // namespace

UniqueFile open_regular_file(const char* name, const char* mode, std::string* why) {
  const bool append = std::strcmp(mode, "a") == 0;
  // O_NONBLOCK so that opening a FIFO returns at once instead of waiting for
  // its other end; it is cleared again for the file taken.
  const int flags = (append ? O_WRONLY | O_APPEND | O_CREAT : O_RDONLY) | O_NONBLOCK | O_CLOEXEC;
  UniqueFd fd(open(name, flags, 0644));
  struct stat st {};
  if (!fd) {
    const int error = errno;
    // A FIFO opened for writing with nobody reading it fails with ENXIO:
    // what it is says more than that.
    if (error == ENXIO && stat(name, &st) == 0 && refused_kind(st.st_mode)) {
      return refuse(st.st_mode, why);
    }
    *why = std::strerror(error);
    errno = error;
    return nullptr;
  }
  if (fstat(fd.get(), &st) == 0 && refused_kind(st.st_mode)) return refuse(st.st_mode, why);
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  UniqueFile file = stream_on(std::move(fd), mode);
  if (file == nullptr) *why = std::strerror(errno);
  return file;
}

}  // namespace chronex
