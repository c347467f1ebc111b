/*
 * Opens a pseudo-terminal, keeps the master side for the test to write and read, and notes the
 * slave's path for another program to open. Once hang_up has closed the master, the text methods
 * have nothing to work on.
 */
#include "testsupport/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "common/time_units.h"

namespace chronex {

Pty::Pty(int flags) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | flags);
  char name[64] = {};
  // The slave cannot be opened until unlockpt has run.
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, name, sizeof name) != 0) {
    throw std::system_error(errno, std::generic_category(), "a pseudo-terminal");
  }
  slave_path_ = name;
}

bool Pty::write_text(const std::string& text) {
  // A partial write counts as false, though its first bytes have gone out.
  return write(master_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::string Pty::read_text(int timeout_ms) {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) != 1) return "";
  char buffer[256];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

bool Pty::wait_queued(size_t count, double bound_seconds) {
  const int slave = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (slave < 0) return false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(bound_seconds);
  // Polling the slave side hands over what waits for it and wakes on the
  // first byte. A large write may come over in pieces: the rest is looked
  // for again a millisecond later.
  pollfd p{slave, POLLIN, 0};
  const int bound_ms = static_cast<int>(bound_seconds * kMillisPerSecond);
  bool queued = false;
  // Once some bytes wait, poll returns at once and its timeout limits nothing, so the deadline is
  // checked separately.
  while (poll(&p, 1, bound_ms) == 1 && std::chrono::steady_clock::now() < deadline) {
    int waiting = 0;
    // TIOCINQ counts the bytes without taking them, so the slave's real reader still gets them.
    // With 3 of 5 there, the loop sleeps and counts again.
    if (ioctl(slave, TIOCINQ, &waiting) != 0) break;
    queued = static_cast<size_t>(waiting) >= count;
    if (queued) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(slave);
  return queued;
}

void Pty::hang_up() {
  if (master_ >= 0) close(master_);
  // Makes a second call do nothing, rather than close a descriptor number that may be in use
  // again.
  master_ = -1;
}

}  // namespace chronex
