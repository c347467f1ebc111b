// The PC on Linux, playing every role of machine/machine.h: serial devices behind COM1 and COM2,
// the system clock and RTC (or a clock file) as the DOS and CMOS clocks, the kernel's parallel
// ports (or a printer-port file), and the process's standard streams as the console, written so
// that they never hold up the line (console_writer.h).
//
// Which devices stand behind the PC's ports is the platform's business, not
// chronex.cfg's; the shipped programs take it from the environment:
//   CHRONEX_COM1, CHRONEX_COM2  serial devices (default /dev/ttyS0, /dev/ttyS1)
//   CHRONEX_CLOCK  unset or "system": the system clock and /dev/rtc0;
//                  otherwise the path of a clock file (clock_file.h)
//   CHRONEX_LPT    unset: the kernel's parallel ports (parport_devices.h);
//                  otherwise the path of a printer-port file
//                  (printer_port_file.h)
//   CHRONEX_ADJTIME  the adjtime file that says whether the RTC (or the
//                  clock file's CMOS clock) keeps UTC (default /etc/adjtime;
//                  hardware_clock_mode.h)
//
// Both clocks are instants on the Unix timeline; the client reads and sets
// them as the local time of the zone it names (set_clock_zone), so TZ plays
// no part except for an RTC that keeps the system zone's local time.
//   CHRONEX_LOCKDIR  the folder of the serial devices' lock files
//                  (device_lock.h; default /run/lock, else /var/lock)
//
// The reasons behind its failures go to standard error (common/reasons.h).
//   CHRONEX_REFCLOCK  unset or empty: no reference-clock feed; otherwise
//                  sock:PATH or shm:N (refclock.h)
#ifndef CHRONEX_PLATFORM_LINUX_PC_H_
#define CHRONEX_PLATFORM_LINUX_PC_H_

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "common/reasons.h"
#include "machine/machine.h"
#include "platform/clocks.h"
#include "platform/console_writer.h"
#include "platform/device_lock.h"
#include "platform/hardware_clock_mode.h"
#include "platform/printer_ports.h"
#include "platform/refclock.h"
#include "platform/tty_line.h"

namespace chronex {

struct LinuxPcSetup {
  std::string com1;
  std::string com2;
  // None: the system clock and rtc. An empty path is still a path: a clock
  // file that cannot be opened, never the machine's own clock.
  std::optional<std::string> clock_file;
  std::string rtc = "/dev/rtc0";
  std::string adjtime = "/etc/adjtime";
  std::optional<std::string> lpt_file;  // none: the kernel's parallel ports
  std::string parport_proc = "/proc/sys/dev/parport";
  std::string parport_dev = "/dev";
  std::string lock_folder = "/run/lock";
  std::string sysfs = "/sys";  // the serial devices' latency settings, the RTC's driver name
  std::optional<RefclockTarget> refclock;  // none: no feed
  // Fails when an environment variable holds a value that cannot be used:
  // what is wrong and what to change (Machine::environment).
  Status environment = ok_status();
  // How messages name the serial devices: the variable that chose each, or
  // that would (empty: the path alone).
  std::string com1_label;
  std::string com2_label;
  // Where the console writes and reads: standard output, standard error and
  // standard input, unless a test hands descriptors of its own (which stay
  // open for it, and must outlive the PC).
  int console_output = STDOUT_FILENO;
  int console_error = STDERR_FILENO;
  int console_input = STDIN_FILENO;
};

// The setup the environment variables above describe.
[[nodiscard]] LinuxPcSetup setup_from_environment();

class LinuxPc : public SerialPort,
                public LineOwnership,
                public StopSignal,
                public DosClock,
                public SteadyClock,
                public CmosClock,
                public ClockZone,
                public IoPorts,
                public Console,
                public ReferenceClock,
                public UtcClock,
                public Inspection {
 public:
  explicit LinuxPc(const LinuxPcSetup& setup);
  ~LinuxPc() override;

  [[nodiscard]] uint8_t serial_init(int port, uint8_t params) override;
  void serial_send(int port, uint8_t byte) override;
  [[nodiscard]] uint8_t serial_receive(int port) override;
  void serial_begin_read(int port) override;
  [[nodiscard]] bool serial_wait_receive(int port, SerialStatus* status) override;
  [[nodiscard]] bool serial_wait_transmit(int port) override;
  [[nodiscard]] std::optional<DosTime> dos_get_time() override;
  [[nodiscard]] std::optional<DosDate> dos_get_date() override;
  [[nodiscard]] bool dos_set_time(const DosTime& time) override;
  [[nodiscard]] bool dos_set_date(const DosDate& date) override;
  // One step: the clock goes to the line's second plus the time since its
  // on-time character arrived (CLOCK_MONOTONIC); the hundredths play no part.
  [[nodiscard]] bool dos_set_clock(const DosDate& date, const DosTime& time,
                                   int64_t arrived_ns) override;
  void wait_ticks(int ticks) override;
  [[nodiscard]] std::optional<RtcTime> rtc_read_time() override;
  [[nodiscard]] std::optional<RtcDate> rtc_read_date() override;
  [[nodiscard]] bool rtc_set_time(const RtcTime& time, uint8_t daylight_saving) override;
  [[nodiscard]] bool rtc_set_date(const RtcDate& date) override;
  // One write, of the line's second plus the time since its on-time
  // character arrived, at the moment of the second the RTC's type asks for
  // (waited for asleep).
  [[nodiscard]] bool rtc_set_clock(const RtcDate& date, const RtcTime& time,
                                   uint8_t daylight_saving, int64_t arrived_ns) override;
  void set_clock_zone(int utc_offset_s) override { zone_offset_s_ = utc_offset_s; }
  [[nodiscard]] uint8_t port_in(uint16_t address) override;
  void port_out(uint16_t address, uint8_t value) override;
  void console_write(std::string_view text) override;
  void console_report(Severity severity, std::string_view text) override;
  void console_report_line(Severity severity, std::string_view line) override;
  [[nodiscard]] int console_read_char() override;
  [[nodiscard]] Status serial_lock(int port) override;
  void serial_release(int port) override;
  void serial_drop_dtr(int port) override;
  [[nodiscard]] int take_stop_signal() override;
  void prepare_insistent_stop(std::string_view summary) override;
  [[nodiscard]] SerialArrival serial_arrival(int port) override;
  [[nodiscard]] Status serial_init_result(int port) override;
  [[nodiscard]] std::string refclock_name() override;
  [[nodiscard]] int64_t steady_now_us() override;
  [[nodiscard]] Status environment();
  [[nodiscard]] Status refclock_send(const ClockSample& sample) override;
  [[nodiscard]] int64_t utc_now_us() override;
  [[nodiscard]] Finding inspect_serial(int port) override;
  [[nodiscard]] Finding inspect_clock_setting(bool cmos) override;
  [[nodiscard]] Finding inspect_printer_ports() override;
  [[nodiscard]] Finding inspect_refclock() override;

 private:
  TtyLine& line(int port);
  [[nodiscard]] const std::string& device(int port) const;
  // The CMOS clock in the client's zone, its fields read and written
  // through the hardware-clock mode.
  [[nodiscard]] std::optional<LocalTime> cmos_local();
  [[nodiscard]] bool set_cmos_local(const LocalTime& local);
  // The DOS clock in the client's zone; none when it cannot be read.
  [[nodiscard]] std::optional<LocalTime> dos_local();
  // A clock's reading for a read of its time, kept in `kept`; and for a
  // read of its date, the kept one if there is one (linux_pc.cc).
  using Reading = std::optional<LocalTime> (LinuxPc::*)();
  [[nodiscard]] std::optional<LocalTime> time_reading(Reading read, std::optional<LocalTime>& kept);
  [[nodiscard]] std::optional<LocalTime> date_reading(Reading read, std::optional<LocalTime>& kept);

  // The reporter builds every line the console writes on standard error,
  // and the console outlives every other part: each may speak through it.
  Reasons reasons_;
  ConsoleWriter console_;
  TtyLine com1_;
  TtyLine com2_;
  TtyLine no_port_{""};  // any other port number: nothing is there
  LinuxPcSetup setup_;
  std::unique_ptr<DeviceLocks> locks_[2];  // by port, while held
  std::unique_ptr<Clocks> clocks_;
  HardwareClockMode rtc_mode_;
  // Each clock's reading of its last time read, for the date read after it;
  // none once that date is read or the clock is set.
  std::optional<LocalTime> dos_reading_;
  std::optional<LocalTime> cmos_reading_;
  int zone_offset_s_ = 0;  // the client's local time minus UTC, seconds
  std::unique_ptr<IoPorts> printer_ports_;
  std::unique_ptr<RefclockFeed> refclock_;  // null: no feed
};

}  // namespace chronex

#endif  // CHRONEX_PLATFORM_LINUX_PC_H_
