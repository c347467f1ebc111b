// Owners of open files: a descriptor, a stdio stream or a folder listing
// that closes itself when its owner goes, on every way out (an early
// return, a thrown end of the run), so that no path has to remember it.
//
// Closing on the way out never changes errno: an owner that goes between a
// failed call and the reading of its errno leaves the caller the error of
// that call. Where the close itself is news (a stream that was written, or
// a file whose write the kernel may still refuse at the close) the owner is
// closed by hand, and the result looked at.
#ifndef CHRONEX_COMMON_FILE_OWNERS_H_
#define CHRONEX_COMMON_FILE_OWNERS_H_

#include <dirent.h>

#include <cstdio>
#include <memory>

#include "common/result.h"

namespace chronex {

// One file descriptor, or none (-1). Move-only.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }

  // Gives the descriptor up without closing it.
  [[nodiscard]] int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held, if any, and takes `fd`.
  void reset(int fd = -1);
  // Closes the descriptor now. Fails with the close's errno when it
  // reported an error (or EBADF when none was held).
  [[nodiscard]] Status close();

 private:
  int fd_ = -1;
};

struct FileCloser {
  void operator()(std::FILE* file) const;
};
// A stdio stream; null for none.
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Closes `file` now, flushing what is buffered. Fails with the errno when
// that failed (or EBADF when there was no stream).
[[nodiscard]] Status close_file(UniqueFile& file);

// A stream on `fd` in `mode`, as fdopen. Fails with fdopen's errno when none
// can be made, the descriptor closed then; for no descriptor, with errno as
// it is (that of the open that failed).
[[nodiscard]] Result<UniqueFile> stream_on(UniqueFd fd, const char* mode);

struct FolderCloser {
  void operator()(DIR* folder) const;
};
// A folder opened for listing (opendir); null for none.
using UniqueFolder = std::unique_ptr<DIR, FolderCloser>;

}  // namespace chronex

#endif  // CHRONEX_COMMON_FILE_OWNERS_H_
