// The simulated modem and time service in real time, on a pseudo-terminal.
//
// The master side of the pseudo-terminal is the telephone line's end at the
// modem; its slave side is what a client opens as its serial device. Every
// byte for the client is written when the modem says it has fully arrived,
// one byte time after the one before (8.3 ms at 1200 bit/s), as on a real
// line: the client's dial sequence relies on bytes coming one by one after
// its read has started. Bytes from the client likewise reach the modem one
// byte time apart. A pseudo-terminal has no speed of its own, so the line
// runs at the speed the client set on the slave side (300 or 1200 bit/s), or
// at a fixed one.
//
// The driver keeps a descriptor of the slave side open itself: the line then
// stands before the client opens it and after it closes it, and unread bytes
// wait for the client as in a modem's buffer. When the modem drops every
// signal (a lost carrier) the driver hangs the line up by closing the master
// side; the client then sees modem status 0x00.
#ifndef CHRONEX_ZABSIM_PTY_LINE_H_
#define CHRONEX_ZABSIM_PTY_LINE_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "common/file_owners.h"
#include "sim/modem.h"
#include "sim/sim_setup.h"

namespace chronex::sim {

class PtyLine {
 public:
  // Opens the pseudo-terminal. `setup` must outlive the line; the modem's
  // time 0 (and so the service's service_utc_start) is CLOCK_MONOTONIC at
  // `start_us`. `fixed_bit_rate` 0 follows the slave side's speed.
  PtyLine(const SimSetup& setup, int64_t start_us, int fixed_bit_rate);
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  // Empty when no pseudo-terminal could be opened.
  [[nodiscard]] const std::string& slave_path() const { return slave_path_; }

  // Runs the line until the modem drops every signal, or until `stop_fd`
  // (when not -1) becomes readable; the line is then hung up. Blocks in the
  // kernel between events.
  void run(int stop_fd = -1);

  // Observers, for measurements: each byte as it is written to or read from
  // the line, with its CLOCK_MONOTONIC time in microseconds.
  std::function<void(uint8_t byte, int64_t at_us)> on_sent;
  std::function<void(uint8_t byte, int64_t at_us)> on_received;
  // Called just before each byte for the client is written: a reader on
  // another processor may have it before the write returns.
  std::function<void(uint8_t byte)> on_writing;

 private:
  void follow_bit_rate();
  void take_input();
  void hang_up();

  Modem modem_;
  int64_t start_us_;
  int fixed_bit_rate_;
  int bit_rate_ = 1200;
  // The slave side is declared first so that the master side closes first:
  // the line hangs up before the driver lets go of its own end.
  UniqueFd slave_;
  UniqueFd master_;
  std::string slave_path_;
  // Bytes from the client on their way to the modem, with their arrival.
  std::deque<std::pair<int64_t, uint8_t>> to_modem_;
};

}  // namespace chronex::sim

#endif  // CHRONEX_ZABSIM_PTY_LINE_H_
