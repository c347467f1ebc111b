// The PC as chronex sees it.
//
// The client was designed for an IBM PC under MS-DOS: it polls the BIOS serial
// service, reads and sets the DOS clock and the battery-backed CMOS clock,
// writes a printer port's registers directly and talks on the console. This
// interface is the whole of what it asks of the machine, so that the same
// client runs on a simulated PC in virtual time (sim/) and on Linux
// (platform/linux_pc.*).
//
// Two things differ from the BIOS on purpose. Nobody spins: instead of polling
// the status thousands of times the client asks the PC to wait for the next
// received byte (for up to one wait period) or for a number of clock ticks, and
// each implementation waits in its own way. And a read of the line is framed by
// serial_begin_read, so that a PC with a receive queue can still behave like
// the 8250, which keeps only the last byte that arrived while nobody read.
#ifndef CHRONEX_PLATFORM_PC_H_
#define CHRONEX_PLATFORM_PC_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/journal.h"

namespace chronex {

// Serial port numbers as the BIOS counts them.
inline constexpr int kCom1 = 0;
inline constexpr int kCom2 = 1;

// Port parameter bytes of the BIOS initialisation (8 data bits, no parity,
// one stop bit).
inline constexpr uint8_t kSerial1200 = 0x83;
inline constexpr uint8_t kSerial300 = 0x43;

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

// The DOS clock, in binary. `year` is the full year (1988, 2026).
struct DosTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};
struct DosDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The CMOS real-time clock, every field in packed BCD as the BIOS gives it
// (0x47 is 47).
struct RtcTime {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
};
struct RtcDate {
  uint8_t century = 0;
  uint8_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
};

// One sample for a time daemon's reference clock: the service's UTC second
// as a line gave it, and the system clock's time at which the line's last
// character (its on-time character) arrived. The daemon's offset is
// utc_second - arrival: positive when the computer's clock is behind.
struct ClockSample {
  int64_t utc_second = 0;  // seconds since 1970-01-01 00:00:00 UTC
  int64_t arrival_ns = 0;  // CLOCK_REALTIME, nanoseconds since 1970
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

// Durations of the DOS clock: it advances in timer ticks, 18.2 a second.
inline constexpr double kTicksPerSecond = 18.2;

class Pc {
 public:
  virtual ~Pc() = default;

  // --- Serial port (BIOS interrupt 14h), `port` is kCom1 or kCom2. ---

  // Function 00h: sets the port up with a parameter byte (kSerial1200 or
  // kSerial300) and returns the modem status at that moment.
  virtual uint8_t serial_init(int port, uint8_t params) = 0;

  // Function 01h: hands one byte to the transmitter. Call only after
  // serial_wait_transmit reported the transmitter ready.
  virtual void serial_send(int port, uint8_t byte) = 0;

  // Function 02h: takes the received byte. Call only after
  // serial_wait_receive reported one ready.
  virtual uint8_t serial_receive(int port) = 0;

  // A read of the line starts. Of the bytes that arrived since the previous
  // read ended, only the last one is still there to be received.
  virtual void serial_begin_read(int port) = 0;

  // Polls the status until a received byte is ready or one wait period has
  // passed, whichever comes first, and stores the status of the last poll.
  // Returns false when the wait period ran out (even if a byte happened to
  // become ready at that very poll: it is taken by the next call); true when
  // `status->line` has kLineDataReady. A wait period is 16 000 polls on the
  // simulated PC and about one second of silence on Linux.
  virtual bool serial_wait_receive(int port, SerialStatus* status) = 0;

  // How the byte last taken by serial_receive reached the program.
  virtual SerialArrival serial_arrival(int port) = 0;

  // Polls the status until the transmitter can take a byte. Returns false when
  // the send limit (20 000 polls, or a comparable span) ran out first.
  virtual bool serial_wait_transmit(int port) = 0;

  // --- The DOS clock (interrupt 21h). ---

  // Functions 2Ch and 2Ah. DOS always answers; return false when the clock
  // could not be read (on Linux, a clock file that cannot be), rather than
  // some other clock's time.
  virtual bool dos_get_time(DosTime* time) = 0;
  virtual bool dos_get_date(DosDate* date) = 0;
  // Functions 2Dh and 2Bh. Return false when the clock refused the value
  // (DOS answers AL = FFh for an invalid time or date; Linux also refuses
  // without the right to set the clock); the clock is then unchanged.
  virtual bool dos_set_time(const DosTime& time) = 0;
  virtual bool dos_set_date(const DosDate& date) = 0;

  // Returns once the DOS clock has advanced by `ticks` ticks of 1/18.2 s.
  virtual void wait_ticks(int ticks) = 0;

  // A clock that nobody sets, in microseconds from an arbitrary start: for
  // how long the run took, which the DOS clock cannot say once it is set.
  virtual int64_t steady_now_us() = 0;

  // --- The CMOS clock (BIOS interrupt 1Ah). Each call returns false where
  // the BIOS sets the carry flag (no clock, or the clock not running). ---

  virtual bool rtc_read_time(RtcTime* time) = 0;  // function 02h
  virtual bool rtc_read_date(RtcDate* date) = 0;  // function 04h
  // Function 03h; `daylight_saving` is the DL option byte (1 on, 0 off).
  virtual bool rtc_set_time(const RtcTime& time, uint8_t daylight_saving) = 0;
  virtual bool rtc_set_date(const RtcDate& date) = 0;  // function 05h

  // --- The zone of the clocks' local time. A DOS PC has none: its clocks
  // show whatever local time they were set to, and this changes nothing. On
  // Linux the system clock counts UTC: the client names the zone its local
  // time is in before it reads or sets a clock, so that the clock reads as
  // that zone shows it and a setting puts it at the instant meant. ---

  // From now on the DOS and CMOS clocks read and are set as the local time
  // of a fixed zone `utc_offset_s` seconds ahead of UTC (negative west of
  // Greenwich). Until the first call the zone is UTC.
  virtual void set_clock_zone(int utc_offset_s) = 0;

  // --- I/O ports. An address with nothing behind it reads 0xFF. ---

  virtual uint8_t port_in(uint16_t address) = 0;
  virtual void port_out(uint16_t address, uint8_t value) = 0;

  // --- The console. Line ends are the platform's own ("\n"). ---

  virtual void console_write(std::string_view text) = 0;  // standard output
  // Whole lines of standard error, each with its line end, of one
  // severity: the one way to standard error, so that the journal gets
  // every line's priority (journal.h).
  virtual void console_error(Severity severity, std::string_view text) = 0;
  // Reads one byte of standard input; -1 at its end, or when a stop signal
  // came while it waited.
  virtual int console_read_char() = 0;

  // --- One call per line, and a clean end of it. Not services of the
  // BIOS: what a multi-tasking machine asks of a program on a shared line. ---

  // Takes the serial device behind `port` for this process alone, before it
  // is set up. Returns an empty text when it is ours (or nothing stands
  // behind the port); otherwise a text saying who holds it, such as
  // "/dev/ttyS0 is in use by process 1234".
  virtual std::string serial_lock(int port) = 0;

  // The run is done with `port`: the device gets its own settings back, is
  // closed so that DTR drops (a modem still on line hangs up), and its lock
  // is released. Harmless on a port never locked or set up.
  virtual void serial_release(int port) = 0;

  // Drops DTR for about half a second, then raises it again: a modem set to
  // hang up on DTR does so at once.
  virtual void serial_drop_dtr(int port) = 0;

  // The number of the signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) that asked the
  // program to stop, or 0. Once returned it is taken: waits run their full
  // length again, so the call can be ended with the guard times the modem
  // needs. While a stop is pending, waits return early.
  virtual int take_stop_signal() = 0;

  // Not empty when the environment gave the PC a value it cannot use (on
  // Linux, a CHRONEX_REFCLOCK that names no feed): what is wrong and what to
  // change. The run must stop before it opens or dials anything.
  virtual std::string environment_fault() = 0;

  // --- The reference-clock feed for a time daemon (none on a DOS PC; on
  // Linux CHRONEX_REFCLOCK chooses it). ---

  // The feed as the user named it ("sock:/run/chrony/chronex.sock"); empty
  // when there is none.
  virtual std::string refclock_name() = 0;
  // Hands one sample to the feed. Returns false when it could not be
  // delivered, with `failure` naming the feed and the system's reason.
  virtual bool refclock_send(const ClockSample& sample, std::string* failure) = 0;
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_PC_H_
