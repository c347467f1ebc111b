// The line to the modem: sending strings, reading lines up to their end
// characters within a number of wait periods, and the one-second delay
// between modem commands. Everything to and from the modem passes here.
//
// A ModemLine is the line as the call holds it: the roles of the machine
// that the line's operations use and what the line itself remembers from
// one read to the next. The call has one (Client::modem_line); dialing and
// hanging up work through it too.
#ifndef CHRONEX_CLIENT_MODEM_LINE_H_
#define CHRONEX_CLIENT_MODEM_LINE_H_

#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace chronex {

// The line buffer: up to 280 received characters and a closing zero byte.
inline constexpr int kLineLength = 280;
inline constexpr int kLineBufferSize = kLineLength + 1;

// Why the service's lines stopped coming, for the summary: the last read
// of the call found silence, or the carrier gone (every modem signal
// dropped, or no carrier at the end of its wait), or the call's time
// (CHRONEX_CALL_SECONDS) was up before it.
enum class LineEnd { kNone, kSilence, kCarrierLost, kTimeUp };

struct ModemLine {
  explicit ModemLine(const Machine& machine)
      : serial(machine.serial),
        ownership(machine.line),
        stop(machine.stop),
        dos(machine.dos),
        console(machine.console) {}
  // One line per call: a copy would split what it keeps between reads.
  ModemLine(const ModemLine&) = delete;
  ModemLine& operator=(const ModemLine&) = delete;

  SerialPort& serial;
  LineOwnership& ownership;  // the lock and DTR
  StopSignal& stop;
  DosClock& dos;     // its ticks time wait_second
  Console& console;  // for what the line's operations print
  // chronex.cfg's serial port (kCom1, kCom2), which predial_check takes for
  // the call; COM1 until then.
  int port = kCom1;
  // The call is being ended: a stop signal no longer cuts a wait short.
  bool ending = false;
  // Bytes received that a read took beyond the end it looked for, all eight
  // bits, for the next read to take first.
  std::string unread;
  // How the last read ended when it got no line.
  LineEnd last_read_end = LineEnd::kNone;
};

// Sends the zero-terminated `text` byte by byte. When the transmitter stays
// busy for a whole send limit, prints "Write failed" once and drops the rest.
void send_string(ModemLine& line, const char* text);

// Reads one line into `buffer` (`size` bytes, at most kLineBufferSize are
// used): every byte received, eighth bit cleared, up to and including the
// first byte equal (all eight bits) to `end1`, `end2` or `end3`, or until
// size - 1 characters (at most 280) are stored; then a closing zero byte.
// Returns the number of characters stored, or 0 when the `wait_periods`-th
// wait period of silence passes or a byte arrives with every modem signal
// dropped; the buffer then holds only what came, closed too, which is no
// answer but may name what the modem said instead, and line.last_read_end
// says which (a silence with the carrier gone counts as the carrier lost).
// The bytes in line.unread come first, as if they were arriving then. When
// `raw` is not null, every byte taken, all eight bits, is appended to it,
// also when the read fails.
[[nodiscard]] int read_line(ModemLine& line, char* buffer, int size, uint8_t end1, uint8_t end2,
                            uint8_t end3, int wait_periods, std::string* raw = nullptr);

// As read_line, but the read takes up where the last one stopped: every byte
// that arrived since is still there. For the rest of a modem's answer after
// the letter a read stopped at, which may well have come at once (a modem
// on USB delivers a whole answer in one transfer).
[[nodiscard]] int read_on(ModemLine& line, char* buffer, int size, uint8_t end1, uint8_t end2,
                          uint8_t end3, int wait_periods, std::string* raw = nullptr);

// Waits 18 ticks of the DOS clock, about one second.
void wait_second(ModemLine& line);

// Throws StopRequest (console_output.h) when a stop signal has come, unless
// the call is already being ended. Every wait of the client passes here.
void check_stop(const ModemLine& line);

}  // namespace chronex

#endif  // CHRONEX_CLIENT_MODEM_LINE_H_
