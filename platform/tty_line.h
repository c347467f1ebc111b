// One serial port of the Linux PC: a terminal device standing for the 8250
// behind COM1 or COM2, driven as the BIOS serial service drives it.
//
// Set-up opens the device raw (no echo, no line editing, no CR/LF mapping),
// 8N1 at the speed of the BIOS parameter byte, ignoring the modem lines for
// the device's own behaviour (they are only reported) and without becoming
// the controlling terminal. The modem status comes from the modem-control
// lines: CTS 0x10, DSR 0x20, carrier 0x80. A device that has none (a
// pseudo-terminal) shows all three while its other side is open. A device
// that cannot be opened or set up, or whose other side has hung up, shows
// 0x00.
//
// The 8250 keeps only the last byte received while nobody reads, and the
// dial sequence relies on that; the kernel queues everything instead. So a
// read starts by discarding all that is queued except its last byte. Within
// a read nothing is lost.
//
// Set-up first claims the device for this process (an exclusive flock on
// it, beside the lock file the PC takes), unless it has been claimed
// already, and asks for low latency (low_latency.h). When the run is done
// with it, release gives the device its own settings back (line_settings.h:
// with HUPCL, so that closing it drops DTR and a modem that still stands on
// line hangs up, and without local echo, so that nothing the modem still
// sends goes back to it), its latency ones too.
//
// Each received byte carries the time of the read that got it, on the
// system clock (for samples) and on the monotonic clock (which setting the
// clock does not move), and whether more had already arrived behind it: a
// byte read late, after a stall of the program, is followed by what came
// meanwhile.
//
// Every wait blocks in the kernel: a wait period is one second with no byte
// received (the client starts a new one after each byte), the send limit
// 1.25 s of a transmitter that cannot take a byte.
//
// The way from an on-time character to its echo is kept short: the status
// at a received byte comes from the wake-up that brought it where the
// device has no modem-control lines, and a byte sent is not waited for at
// once. It leaves at the line's pace while the program goes on; the next
// byte, a DTR drop, the release and the next wait for received bytes wait
// for it first, so that bytes still go out one at a time, as from the
// 8250's transmitter.
#ifndef CHRONEX_PLATFORM_TTY_LINE_H_
#define CHRONEX_PLATFORM_TTY_LINE_H_

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/file_owners.h"
#include "common/reasons.h"
#include "common/result.h"
#include "machine/serial_port.h"
#include "platform/low_latency.h"

namespace chronex {

class TtyLine {
 public:
  // A device that cannot be opened or set up is reported to `reasons` when
  // there is one, by `label` ("CHRONEX_COM1=/dev/ttyS0"), or by its path
  // when the label is empty. `sysfs` is where sysfs is mounted; tests give
  // a fake tree.
  explicit TtyLine(std::string path, Reasons* reasons = nullptr, std::string sysfs = "/sys",
                   std::string label = "")
      : path_(std::move(path)),
        label_(label.empty() ? path_ : std::move(label)),
        reasons_(reasons),
        low_latency_(std::move(sysfs)) {}
  ~TtyLine();
  TtyLine(const TtyLine&) = delete;
  TtyLine& operator=(const TtyLine&) = delete;

  // Opens the device and takes an exclusive flock on it; the device echoes
  // nothing from then on (line_settings.h). Returns false only when another
  // process holds that lock, and leaves the device as it was; a device that
  // cannot be opened is left to init to report.
  [[nodiscard]] bool claim();
  // Gives the device back the settings it had before init (with HUPCL, and
  // without local echo: line_settings.h), and closes it (which drops DTR
  // and the flock).
  void release();
  // Drops DTR for `duration_us`, then raises it again (a failure to is
  // reported as a warning). Does nothing on a device without modem-control
  // lines.
  void drop_dtr(int64_t duration_us);

  // The operations of the serial port role (machine/serial_port.h) for
  // this port.
  [[nodiscard]] uint8_t init(uint8_t params);
  void send(uint8_t byte);
  [[nodiscard]] uint8_t receive();
  void begin_read();
  [[nodiscard]] bool wait_receive(SerialStatus* status);
  [[nodiscard]] const SerialArrival& arrival() const { return arrival_; }
  // Whether the last init set the device up; if not, why, as reported.
  [[nodiscard]] const Status& init_result() const { return init_result_; }
  [[nodiscard]] bool wait_transmit();

 private:
  // The modem status now; `woken_by`, when not null, holds the events of
  // the wake-up that just brought a byte or a hang-up.
  [[nodiscard]] uint8_t modem_status(const short* woken_by = nullptr);
  // Waits until every byte sent has left the device.
  void drain_output();
  // Moves what the kernel has queued (as much as fits) into `received_`;
  // notes a hang-up.
  void take_queued();
  void open_device();
  void close_device();
  void report_unusable(const char* what, int error);

  std::string path_;
  std::string label_;  // how messages name the device
  Reasons* reasons_;
  LowLatency low_latency_;
  UniqueFd fd_;
  bool claimed_ = false;
  bool have_found_ = false;  // the device's settings could be read at the open
  termios given_back_{};     // what release gives back (line_settings.h)
  bool hung_up_ = false;
  bool has_modem_lines_ = true;  // false once the device said it has none
  // The device's output queue: bytes sent may still be in it (kPending), it
  // was seen drained (kEmpty), or nobody knows (kUnknown).
  enum class Output { kUnknown, kPending, kEmpty };
  Output output_ = Output::kUnknown;
  // Bytes taken from the kernel but not yet received by the client.
  uint8_t received_[256] = {};
  size_t head_ = 0;
  size_t tail_ = 0;
  // When the read that got the bytes in `received_` returned, and whether
  // it filled the room it had (the kernel may hold more behind them).
  int64_t queued_system_ns_ = 0;
  int64_t queued_monotonic_ns_ = 0;
  bool queued_to_the_brim_ = false;
  // How the byte last received arrived.
  SerialArrival arrival_;
  Status init_result_ = ok_status();  // of the last init
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_TTY_LINE_H_
