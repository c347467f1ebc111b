#include "common/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_owners.h"

namespace chronex {

bool fill_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this very one, as the lower ones are open.
    UniqueFd opened(open("/dev/null", O_RDWR | O_NOCTTY));
    if (opened.get() != fd) return false;
    // It stands in for the standard stream from now on, for good.
    (void)opened.release();
  }
  return true;
}

}  // namespace chronex
