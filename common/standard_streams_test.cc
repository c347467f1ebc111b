#include "common/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace chronex {
namespace {

bool is_dev_null(int fd) {
  struct stat of_fd {
  }, null{};
  return fstat(fd, &of_fd) == 0 && stat("/dev/null", &null) == 0 && of_fd.st_rdev == null.st_rdev &&
         S_ISCHR(of_fd.st_mode);
}

// Runs the filling in a child with `closed` shut first; its exit status
// tells which descriptors ended up where: bit n set when descriptor n is
// /dev/null, bit 3 for the result, bit 4 when the next open got none of 0-2.
int filled_in_child(const std::vector<int>& closed) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (const int fd : closed) close(fd);
    int bits = fill_standard_streams() ? 8 : 0;
    for (int fd = 0; fd <= 2; ++fd) bits |= is_dev_null(fd) ? 1 << fd : 0;
    const int next = open("/", O_RDONLY);
    _exit(bits | (next > 2 ? 16 : 0));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardStreams, ClosedOnesGetDevNullAndOpenOnesStay) {
  // The test's own descriptors 0-2 may be anything but /dev/null (a pipe
  // from ctest): those left open must stay what they were.
  const int own = (is_dev_null(0) ? 1 : 0) | (is_dev_null(1) ? 2 : 0) | (is_dev_null(2) ? 4 : 0);
  struct Case {
    std::vector<int> closed;
    int null_bits;  // which of 0-2 are /dev/null afterwards
  } cases[] = {
      {{}, own}, {{1}, own | 2}, {{2}, own | 4}, {{0, 2}, own | 1 | 4}, {{0, 1, 2}, 7},
  };
  for (const Case& c : cases) {
    const int bits = filled_in_child(c.closed);
    EXPECT_EQ(bits & 8, 8) << c.closed.size();
    EXPECT_EQ(bits & 7, c.null_bits) << c.closed.size();
    // The program's first file is never one of the standard streams.
    EXPECT_EQ(bits & 16, 16) << c.closed.size();
  }
}

}  // namespace
}  // namespace chronex
