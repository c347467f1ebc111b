#include "common/file_owners.h"

#include <unistd.h>

#include <cerrno>

namespace chronex {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) {
    const int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

bool UniqueFd::close() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  return ::close(release()) == 0;
}

void FileCloser::operator()(std::FILE* file) const {
  const int saved = errno;
  std::fclose(file);
  errno = saved;
}

bool close_file(UniqueFile& file) {
  if (file == nullptr) {
    errno = EBADF;
    return false;
  }
  return std::fclose(file.release()) == 0;
}

UniqueFile stream_on(UniqueFd fd, const char* mode) {
  UniqueFile file(fd ? fdopen(fd.get(), mode) : nullptr);
  // The stream owns the descriptor now; on failure `fd` closes it.
  if (file != nullptr) (void)fd.release();
  return file;
}

void FolderCloser::operator()(DIR* folder) const {
  const int saved = errno;
  closedir(folder);
  errno = saved;
}

}  // namespace chronex
