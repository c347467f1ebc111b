/*
 * Binds a Unix datagram socket to a path in the file system and hands over what arrives there, one
 * datagram per call.
 */
#include "testsupport/datagram_receiver.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace chronex {

Receiver::Receiver(const std::string& path) {
  fd_ = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  EXPECT_LT(path.size(), sizeof address.sun_path) << path;
  // The address starts zeroed and the copy stops a byte short, so the path keeps its closing null.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
}

Receiver::~Receiver() { close(fd_); }

std::string Receiver::take(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) != 1) return "";
  char buffer[256];
  const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  return n > 0 ? std::string(buffer, n) : "";
}

}  // namespace chronex
