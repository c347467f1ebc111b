// The simulated Hayes-command modem, with the time service behind it.
//
// In command mode the modem echoes every character it gets (while echo is
// on), carries out a command at "\r" and answers in words: "\r\nOK\r\n",
// "\r\nERROR\r\n", and after a dial (eight seconds later) "\r\nCONNECT\r\n",
// "\r\nBUSY\r\n" or "\r\nNO CARRIER\r\n". It knows ATZ (reset, echo on),
// E, L, M, Q, V and X with their digit, S registers, H (hang up),
// D<dial text>, the settings &C, &D, &F (factory settings), &K, &M, &Q, \N
// and %C that the usual modem families use, and passes over extended
// commands ("+MS=..."); anything else it answers ERROR. Once connected it
// is on line: bytes go through to the service and back. The
// escape is "+" three times, each within 1.5 s of the one before, after at
// least 1 s in which the computer sent nothing; 1 s after the third "+" the
// modem answers OK in command mode with the call still up. The "+"s also go
// through to the service, as on a real modem.
//
// An error-correcting modem (SimSetup::error_correction_hold_us) says so on
// its CONNECT line and passes the service's bytes on in blocks: a block
// opens with a byte, takes in the bytes that arrive while it is held, and
// goes out after a hold drawn afresh for each block, from none up to the
// setup's longest, so that the on-time characters arrive late by an amount
// that changes from line to line. The draw is pseudo-random with a fixed
// seed: a run is repeatable.
//
// Between the modem and the service runs the telephone line
// (SimSetup::line_delay_us and the rest): each of the service's lines
// reaches the modem late by the line's delay, the error-correcting modem's
// hold coming on top, and each byte from the computer reaches the service
// late by the delay back; both with their seeded jitter.
//
// The modem is event driven and owns no clock, so the same object serves the
// simulated PC in virtual time and a real-time driver on a pseudo-terminal.
// Its driver hands over each byte from the computer with the time it has
// fully arrived, advances the modem to a time before it looks at it, and
// takes each byte for the computer once that byte has fully arrived.
#ifndef CHRONEX_SIM_MODEM_H_
#define CHRONEX_SIM_MODEM_H_

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/line_timing.h"
#include "sim/sim_setup.h"
#include "sim/time_service.h"

namespace chronex::sim {

class Modem {
 public:
  // Keeps its own copy of the setup; the service takes one too.
  explicit Modem(const SimSetup& setup);

  // The speed of the line to the computer (and so of the call), in bit/s.
  void set_bit_rate(int bits_per_second);

  // The earliest time at which something happens inside the modem or a byte
  // for the computer has fully arrived; kNever when nothing will happen
  // without a byte from the computer.
  [[nodiscard]] int64_t next_event_us() const;
  // Runs everything that happens up to and including `at_us`.
  void advance_to(int64_t at_us);
  // A byte from the computer that fully arrived at `at_us` (advance first).
  void receive(uint8_t byte, int64_t at_us);

  // When the next byte for the computer will have fully arrived; kNever if
  // none is on its way.
  [[nodiscard]] int64_t next_output_us() const;
  // Takes that byte. Call only once its time has come.
  [[nodiscard]] uint8_t take_output();

  // Modem status as the serial port shows it: CTS and DSR while switched on,
  // carrier while connected; 0x00 once every signal has dropped.
  [[nodiscard]] uint8_t status() const;

  // The computer dropped DTR: the modem hangs up at once and is in command
  // mode (set to hang up on DTR, as a modem for unattended calls is),
  // unless the setup says it ignores DTR.
  void dtr_dropped() {
    if (!setup_.modem_ignores_dtr) hang_up();
  }
  [[nodiscard]] bool connected() const { return connected_; }
  // Whether the next connection will have error correction.
  [[nodiscard]] bool error_correction() const { return error_correction_; }

  // The commands received in command mode, without their "\r".
  [[nodiscard]] const std::vector<std::string>& commands() const { return commands_; }
  [[nodiscard]] const Service& service() const { return service_; }

 private:
  void receive_command_byte(uint8_t byte, int64_t at_us);
  void receive_on_line(uint8_t byte, int64_t at_us);
  void execute(const std::string& command, int64_t at_us);
  [[nodiscard]] bool set_extended(char prefix, char letter, int value);
  void factory_settings();
  [[nodiscard]] bool dial(int64_t at_us);
  void finish_dial(int64_t at_us);
  void finish_escape(int64_t at_us);
  void lose_carrier(int64_t at_us);
  void forward_service_line(int64_t at_us);
  void hang_up();
  void send(std::string_view text, int64_t start_us);
  // A result ("\r\nOK\r\n") as the modem is set to give it: in words, or
  // as its number and a CR.
  [[nodiscard]] std::string result(std::string_view words) const;
  void send_held(std::string_view text, int64_t start_us);
  // One way's delay for a line or byte now under way: `delay_us` and a draw
  // of the jitter.
  [[nodiscard]] int64_t line_delay(int64_t delay_us);
  // Hands the service the bytes from the computer that have reached it by
  // `at_us`.
  void deliver_to_service(int64_t at_us);

  const SimSetup setup_;
  Service service_;
  int bits_per_second_ = 1200;
  int64_t byte_us_;
  bool echo_ = true;
  bool words_ = true;  // results in words (V1), else as numbers (V0)
  bool error_correction_;
  bool connected_ = false;  // carrier up
  bool on_line_ = false;    // data passes through (not command mode)
  bool dead_ = false;       // every signal dropped
  int lines_forwarded_ = 0;
  std::string command_;  // command mode input since the last "\r"
  std::vector<std::string> commands_;
  // Escape sequence: "+"s counted so far, when the last "+" and the last byte
  // of any kind came from the computer.
  int plus_count_ = 0;
  int64_t last_plus_us_ = 0;
  int64_t last_byte_us_ = -kMicrosPerSecond;
  // Timers, kNever when not running.
  int64_t dial_done_us_ = kNever;
  int64_t escape_done_us_ = kNever;
  int64_t carrier_loss_us_ = kNever;
  // Bytes for the computer with the time each has fully arrived.
  std::deque<std::pair<int64_t, uint8_t>> output_;
  int64_t output_free_us_ = 0;  // when the line to the computer is free again
  // The block of the service's bytes being held: when it closes to new
  // bytes (it goes out then), and its hold.
  int64_t block_closes_us_ = -1;
  int64_t block_hold_us_ = 0;
  std::minstd_rand hold_draw_{20261215};
  // Bytes from the computer on the line to the service, with the time each
  // reaches it, in order.
  std::deque<std::pair<int64_t, uint8_t>> to_service_;
  std::minstd_rand line_draw_;
};

}  // namespace chronex::sim

#endif  // CHRONEX_SIM_MODEM_H_
