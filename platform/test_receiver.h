// A datagram socket of a test's own where chronyd's SOCK reference clock
// would be, to see what chronex sends it.
#ifndef CHRONEX_PLATFORM_TEST_RECEIVER_H_
#define CHRONEX_PLATFORM_TEST_RECEIVER_H_

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace chronex {

class Receiver {
 public:
  explicit Receiver(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~Receiver() { close(fd_); }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  // The next datagram, waiting up to `timeout_ms` for it; empty when none
  // came.
  std::string take(int timeout_ms = 0) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1) return "";
    char buffer[256];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, n) : "";
  }

 private:
  int fd_ = -1;
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_TEST_RECEIVER_H_
