// The serial port as the BIOS serial service (interrupt 14h) shows it, and
// the line rules both machines keep: the wait period, the send limit and the
// speed of a parameter byte.
//
// Two things differ from the BIOS on purpose. Nobody spins: instead of
// polling the status thousands of times the client asks the port to wait for
// the next received byte (for up to one wait period), and each machine waits
// in its own way. And a read of the line is framed by serial_begin_read, so
// that a machine with a receive queue can still behave like the 8250, which
// keeps only the last byte that arrived while nobody read.
#ifndef CHRONEX_MACHINE_SERIAL_PORT_H_
#define CHRONEX_MACHINE_SERIAL_PORT_H_

#include <cstdint>

#include "common/result.h"
#include "common/time_units.h"

namespace chronex {

// Serial port numbers as the BIOS counts them.
inline constexpr int kCom1 = 0;
inline constexpr int kCom2 = 1;

// Port parameter bytes of the BIOS initialisation (8 data bits, no parity,
// one stop bit).
inline constexpr uint8_t kSerial1200 = 0x83;
inline constexpr uint8_t kSerial300 = 0x43;

// The bit rate a BIOS parameter byte chooses, by its three high bits.
[[nodiscard]] inline constexpr int bit_rate(uint8_t params) {
  constexpr int kRates[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
  return kRates[params >> 5];
}

// A wait period: the BIOS gives up a receive after 16 000 status polls of
// 62.5 us, one second, which the Linux port keeps as a second of silence.
inline constexpr int64_t kWaitPeriodUs = kMicrosPerSecond;
// The send limit: 20 000 polls of a transmitter that cannot take a byte.
inline constexpr int64_t kSendLimitUs = 1'250'000;

// Line status bits.
inline constexpr uint8_t kLineDataReady = 0x01;
inline constexpr uint8_t kLineTransmitterEmpty = 0x20;

// Modem status bits. A modem status of 0x00 means the modem shows no signal
// at all (switched off, unplugged, or the line hung up).
inline constexpr uint8_t kModemCts = 0x10;
inline constexpr uint8_t kModemDsr = 0x20;
inline constexpr uint8_t kModemCarrier = 0x80;

// One status poll of the serial port (BIOS function 03h).
struct SerialStatus {
  uint8_t line = 0;
  uint8_t modem = 0;
};

// How a received byte reached the program: when the read that got it
// returned (taken first thing after the wake-up, before anything is done with
// the byte), and whether it had waited. A byte that had more behind it when
// it was read waited in the system while the program was held up (stopped,
// swapped out, starved of CPU): it did not arrive when it was read.
struct SerialArrival {
  int64_t system_ns = 0;     // CLOCK_REALTIME, nanoseconds since 1970
  int64_t monotonic_ns = 0;  // the same moment by a clock that is never set, in ns
  bool overtaken = false;    // more bytes had already arrived behind it
};

// `port` is kCom1 or kCom2 throughout.
class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Function 00h: sets the port up with a parameter byte (kSerial1200 or
  // kSerial300) and returns the modem status at that moment.
  [[nodiscard]] virtual uint8_t serial_init(int port, uint8_t params) = 0;

  // Function 01h: hands one byte to the transmitter. Call only after
  // serial_wait_transmit reported the transmitter ready.
  virtual void serial_send(int port, uint8_t byte) = 0;

  // Function 02h: takes the received byte. Call only after
  // serial_wait_receive reported one ready.
  [[nodiscard]] virtual uint8_t serial_receive(int port) = 0;

  // A read of the line starts. Of the bytes that arrived since the previous
  // read ended, only the last one is still there to be received.
  virtual void serial_begin_read(int port) = 0;

  // Polls the status until a received byte is ready or one wait period has
  // passed, whichever comes first, and stores the status of the last poll.
  // Returns false when the wait period ran out (even if a byte happened to
  // become ready at that very poll: it is taken by the next call); true when
  // `status->line` has kLineDataReady.
  [[nodiscard]] virtual bool serial_wait_receive(int port, SerialStatus* status) = 0;

  // How the byte last taken by serial_receive reached the program.
  [[nodiscard]] virtual SerialArrival serial_arrival(int port) = 0;

  // Polls the status until the transmitter can take a byte. Returns false
  // when the send limit ran out first.
  [[nodiscard]] virtual bool serial_wait_transmit(int port) = 0;

  // Whether the port was set up by its last serial_init; if not, why (a
  // device that is missing, refused or no terminal), in words for the run's
  // summary. The BIOS had only the status byte, whose 0x00 reads as a modem
  // without CTS.
  [[nodiscard]] virtual Status serial_init_result(int port) = 0;
};

}  // namespace chronex

#endif  // CHRONEX_MACHINE_SERIAL_PORT_H_
