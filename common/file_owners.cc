/*
 * Closes descriptors, streams and folders in two ways: an owner that goes keeps errno and drops
 * the close's error, while closing by hand reports it as a Status.
 */
#include "common/file_owners.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace chronex {
namespace {

Failure failed(int error) { return {std::strerror(error), error}; }

}  // namespace

void UniqueFd::reset(int fd) {
  // Taking the number already held must not close it, or the owner would keep a closed descriptor.
  if (fd_ >= 0 && fd_ != fd) {
    const int saved = errno;
    ::close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

Status UniqueFd::close() {
  if (fd_ < 0) return failed(EBADF);
  // Released before the close, so even a failed close leaves the owner empty and the number is not
  // closed twice.
  if (::close(release()) != 0) return failed(errno);
  return ok_status();
}

void FileCloser::operator()(std::FILE* file) const {
  const int saved = errno;
  std::fclose(file);
  errno = saved;
}

Status close_file(UniqueFile& file) {
  if (file == nullptr) return failed(EBADF);
  if (std::fclose(file.release()) != 0) return failed(errno);
  return ok_status();
}

Result<UniqueFile> stream_on(UniqueFd fd, const char* mode) {
  if (!fd) return failed(errno);
  UniqueFile file(fdopen(fd.get(), mode));
  // On failure `fd` closes the descriptor, keeping fdopen's errno.
  if (file == nullptr) return failed(errno);
  // The stream owns the descriptor now.
  (void)fd.release();
  return file;
}

void FolderCloser::operator()(DIR* folder) const {
  const int saved = errno;
  closedir(folder);
  errno = saved;
}

}  // namespace chronex
