#include "common/file_owners.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace chronex {
namespace {

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

int open_null() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesWhatItHoldsExactlyOnce) {
  int fd = -1;
  {
    UniqueFd owner(open_null());
    fd = owner.get();
    ASSERT_TRUE(is_open(fd));
  }
  EXPECT_FALSE(is_open(fd));

  // A moved-from owner closes nothing; the one it moved to closes.
  UniqueFd target;
  {
    UniqueFd source(open_null());
    fd = source.get();
    target = std::move(source);
    EXPECT_FALSE(source.valid());
  }
  EXPECT_TRUE(is_open(fd));
  EXPECT_EQ(target.get(), fd);

  // Taking another descriptor closes the one held.
  const int second = open_null();
  target.reset(second);
  EXPECT_FALSE(is_open(fd));
  EXPECT_TRUE(is_open(second));

  // Given up, it is the caller's.
  const int released = target.release();
  EXPECT_EQ(released, second);
  target.reset();
  EXPECT_TRUE(is_open(released));
  close(released);
}

// An owner that goes between a failed call and the reading of its errno
// must leave that errno.
TEST(UniqueFd, ClosingOnTheWayOutKeepsErrno) {
  {
    UniqueFd owner(open_null());
    errno = ENOENT;
  }
  EXPECT_EQ(errno, ENOENT);
  {
    UniqueFile file(std::fopen("/dev/null", "r"));
    errno = EACCES;
  }
  EXPECT_EQ(errno, EACCES);
}

TEST(UniqueFd, ClosedByHandSaysWhetherTheCloseWorked) {
  UniqueFd owner(open_null());
  const int fd = owner.get();
  EXPECT_TRUE(owner.close().ok());
  EXPECT_FALSE(owner.valid());
  EXPECT_FALSE(is_open(fd));
  const Status again = owner.close();
  EXPECT_FALSE(again.ok());
  EXPECT_EQ(again.failure().error, EBADF);
}

TEST(StreamOn, TakesTheDescriptorOrClosesIt) {
  UniqueFd fd(open_null());
  const int number = fd.get();
  Result<UniqueFile> made = stream_on(std::move(fd), "r");
  ASSERT_TRUE(made.ok());
  UniqueFile file = std::move(made).value();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fileno(file.get()), number);
  EXPECT_TRUE(close_file(file).ok());
  EXPECT_EQ(file, nullptr);
  EXPECT_FALSE(is_open(number));

  // A stream for writing on a descriptor opened for reading cannot be made:
  // the descriptor is closed all the same, and errno is fdopen's.
  UniqueFd read_only(open_null());
  const int refused = read_only.get();
  const Result<UniqueFile> writing = stream_on(std::move(read_only), "w");
  EXPECT_FALSE(writing.ok());
  EXPECT_EQ(writing.failure().error, EINVAL);
  EXPECT_FALSE(is_open(refused));

  // No descriptor (a failed open): no stream, and the open's errno stays.
  errno = ENOENT;
  const Result<UniqueFile> none = stream_on(UniqueFd(), "r");
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(none.failure().error, ENOENT);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace chronex
