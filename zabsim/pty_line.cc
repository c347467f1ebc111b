/*
 * Drives a simulated modem against a pseudo-terminal in one loop on the caller's thread. Each
 * round of run() settles the bit rate, hands the modem the client bytes whose time has come,
 * writes out the modem's due bytes, then sleeps until the next event, input or stop. take_input()
 * only queues what it reads, so those bytes reach the modem in a later round. Times in here count
 * microseconds from start_us_, while the observers get plain CLOCK_MONOTONIC.
 */
#include "zabsim/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "common/time_units.h"
#include "platform/waiting.h"

namespace chronex::sim {
namespace {

// The bit rate a termios speed stands for; 0 for speeds the service lacks.
int bit_rate_of(speed_t speed) {
  if (speed == B1200) return 1200;
  if (speed == B300) return 300;
  return 0;
}

}  // namespace

PtyLine::PtyLine(const SimSetup& setup, int64_t start_us, int fixed_bit_rate)
    : modem_(setup), start_us_(start_us), fixed_bit_rate_(fixed_bit_rate) {
  master_.reset(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  char name[128] = {};
  if (!master_ || grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0 ||
      ptsname_r(master_.get(), name, sizeof name) != 0) {
    return;
  }
  slave_.reset(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios mode{};
  if (!slave_ || tcgetattr(slave_.get(), &mode) != 0) return;
  // Raw from the start, so nothing is echoed or mapped before the client
  // sets the line up itself.
  cfmakeraw(&mode);
  cfsetspeed(&mode, fixed_bit_rate == 300 ? B300 : B1200);
  tcsetattr(slave_.get(), TCSANOW, &mode);
  // Set only once both sides are open: the early returns above leave it empty, which tells the
  // caller of the failure.
  slave_path_ = name;
  follow_bit_rate();
}

void PtyLine::hang_up() { master_.reset(); }

void PtyLine::follow_bit_rate() {
  int rate = fixed_bit_rate_;
  termios mode{};
  if (rate == 0 && tcgetattr(slave_.get(), &mode) == 0) rate = bit_rate_of(cfgetospeed(&mode));
  // A speed bit_rate_of() does not know gives 0, and the line keeps the rate it had.
  if (rate == 0 || rate == bit_rate_) return;
  bit_rate_ = rate;
  modem_.set_bit_rate(rate);
}

void PtyLine::take_input() {
  uint8_t bytes[256];
  const ssize_t n = read(master_.get(), bytes, sizeof bytes);
  const int64_t now_us = monotonic_now_us() - start_us_;
  const int64_t byte_us = byte_time_us(bit_rate_);
  // Bytes queue behind those still on their way: three read together at time 0 on an idle 1200
  // bit/s line arrive at about 8.3, 16.7 and 25 ms.
  int64_t free_us = to_modem_.empty() ? now_us : std::max(now_us, to_modem_.back().first);
  for (ssize_t i = 0; i < n; ++i) {
    if (on_received) on_received(bytes[i], start_us_ + now_us);
    free_us += byte_us;
    to_modem_.emplace_back(free_us, bytes[i]);
  }
}

void PtyLine::run(int stop_fd) {
  while (master_) {
    const int64_t now = monotonic_now_us() - start_us_;
    follow_bit_rate();
    modem_.advance_to(now);
    while (!to_modem_.empty() && to_modem_.front().first <= now) {
      modem_.receive(to_modem_.front().second, now);
      to_modem_.pop_front();
    }
    modem_.advance_to(now);
    while (modem_.next_output_us() <= now) {
      const uint8_t byte = modem_.take_output();
      if (on_writing) on_writing(byte);
      // A full line (nobody reading) loses the byte, as a line would.
      if (write(master_.get(), &byte, 1) == 1 && on_sent) on_sent(byte, monotonic_now_us());
    }
    if (modem_.status() == 0x00) break;

    const int64_t next =
        std::min(modem_.next_event_us(), to_modem_.empty() ? kNever : to_modem_.front().first);
    // ppoll skips a negative descriptor and leaves its revents 0, so a stop_fd of -1 never ends
    // the loop.
    pollfd p[2] = {{master_.get(), POLLIN, 0}, {stop_fd, POLLIN, 0}};
    timespec timeout{};
    const int64_t wait = next - (monotonic_now_us() - start_us_);
    // An event already past waits 0; a wait of 1250000 us becomes 1 s and 250000000 ns.
    timeout.tv_sec = static_cast<time_t>(std::max<int64_t>(wait, 0) / kMicrosPerSecond);
    timeout.tv_nsec =
        static_cast<long>(std::max<int64_t>(wait, 0) % kMicrosPerSecond * kNanosPerMicro);
    const int ready = ppoll(p, 2, next == kNever ? nullptr : &timeout, nullptr);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (p[0].revents & POLLIN)) take_input();
    if (ready > 0 && ((p[0].revents & (POLLERR | POLLNVAL)) || p[1].revents != 0)) break;
  }
  hang_up();
}

}  // namespace chronex::sim
