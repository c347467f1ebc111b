// The simulated PC: a whole call of chronex in virtual time.
//
// SimPc plays every role of the machine (machine/machine.h) over a virtual
// clock that advances only while the client waits (for a received byte, for
// the transmitter, for clock ticks). Behind its serial port sits a simulated
// Hayes modem and, once the modem has connected, the simulated time service
// (modem.h, time_service.h). The DOS clock advances in ticks of 1/18.2 s, the CMOS
// clock in whole seconds, and printer ports answer at the base addresses the
// setup names. Everything the client does to the machine is recorded, so
// tests can compare a whole run with what it should have been.
#ifndef CHRONEX_SIM_SIM_PC_H_
#define CHRONEX_SIM_SIM_PC_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "sim/civil_time.h"
#include "sim/sim_setup.h"

namespace chronex::sim {

// One thing the client did to the machine, at a virtual time.
struct Event {
  int64_t at_us;     // virtual time, microseconds since the start
  std::string what;  // e.g. "out 37a 01", "send 41", "dos time 22:10:20.10"
};

// Every role of the machine in one class, so that what the client does
// through any of them lands in one ordered record of events.
class SimPc : public SerialPort,
              public LineOwnership,
              public StopSignal,
              public chronex::DosClock,
              public SteadyClock,
              public chronex::CmosClock,
              public ClockZone,
              public IoPorts,
              public Console,
              public ReferenceClock,
              public UtcClock,
              public Inspection {
 public:
  explicit SimPc(SimSetup setup);
  ~SimPc() override;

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
  // As DOS: the time, then the date (so the transcripts show the written
  // setting, hundredths and all).
  [[nodiscard]] bool dos_set_clock(const DosDate& date, const DosTime& time,
                                   int64_t arrived_ns) override;
  void wait_ticks(int ticks) override;
  [[nodiscard]] std::optional<RtcTime> rtc_read_time() override;
  [[nodiscard]] std::optional<RtcDate> rtc_read_date() override;
  [[nodiscard]] bool rtc_set_time(const RtcTime& time, uint8_t daylight_saving) override;
  [[nodiscard]] bool rtc_set_date(const RtcDate& date) override;
  // As the BIOS: the time, then the date.
  [[nodiscard]] bool rtc_set_clock(const RtcDate& date, const RtcTime& time,
                                   uint8_t daylight_saving, int64_t arrived_ns) override;
  // Like a DOS PC's, the clocks have no zone: they show whatever local time
  // they were given.
  void set_clock_zone(int /*utc_offset_s*/) override {}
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
  // The summary prepared for a second signal; empty when none was.
  [[nodiscard]] const std::string& insistent_stop_summary() const { return insistent_summary_; }
  [[nodiscard]] SerialArrival serial_arrival(int port) override;
  [[nodiscard]] Status serial_init_result(int port) override;
  [[nodiscard]] std::string refclock_name() override;
  [[nodiscard]] int64_t steady_now_us() override;
  [[nodiscard]] Status environment();
  [[nodiscard]] Status refclock_send(const ClockSample& sample) override;
  // The system clock: the service's UTC and system_clock_ahead_us.
  [[nodiscard]] int64_t utc_now_us() override;
  // What stands behind the simulated roles, with the problems SimSetup
  // gives them.
  [[nodiscard]] Finding inspect_serial(int port) override;
  [[nodiscard]] Finding inspect_clock_setting(bool cmos) override;
  [[nodiscard]] Finding inspect_printer_ports() override;
  [[nodiscard]] Finding inspect_refclock() override;

  // --- What a test looks at. ---
  [[nodiscard]] int64_t now_us() const;
  [[nodiscard]] const std::string& console_output() const;
  [[nodiscard]] const std::string& console_errors() const;
  // Standard error as the journal would take it: each line with its
  // priority (common/journal.h).
  [[nodiscard]] const std::string& console_journal() const;
  [[nodiscard]] std::string console_input_left() const;  // what the client has not read
  // The clocks as they stand now: DOS with hundredths (quantised to its
  // ticks), CMOS in whole seconds.
  [[nodiscard]] CivilTime dos_clock() const;
  [[nodiscard]] CivilTime cmos_clock() const;
  [[nodiscard]] uint8_t cmos_daylight_saving() const;  // the last DL option given
  // Everything the client did to ports, line and clocks, in order. Values in
  // lower-case hexadecimal, BCD bytes as their two digits; a refused setting
  // or a read that reports carry ends in " refused":
  //   "init com1 83 status 30"   serial_init: port, parameter byte, modem status
  //   "send 2a", "recv 2a"       a byte handed to the transmitter, taken from
  //                              the holding register (bytes that were
  //                              overwritten before anyone took them are not
  //                              recorded)
  //   "out 37a 01", "in 37a e1"  I/O ports
  //   "dos time 22:10:20.10", "dos date 1988-02-29"          settings
  //   "dos read time 10:03:00.98", "dos read date 2026-12-15"
  //   "cmos time 22 10 20 dl 1", "cmos date 19 88 02 29"    settings
  //   "cmos read time 22 10 21", "cmos read date 19 88 02 29"
  //   "lock com1", "lock com1 refused", "release com1"
  //   "dtr off", "dtr on"                 around the half second it is low
  //   "stop 2"                            the client took the stop signal
  //   "sample 17:03:10 at 17:03:09.999750"   a sample for the reference
  //                              clock: the service's UTC second, then the
  //                              arrival on the system clock, both UTC
  [[nodiscard]] const std::vector<Event>& events() const;
  // The commands the modem received in command mode ("ATZ", "ATDT9,...").
  [[nodiscard]] std::vector<std::string> modem_commands() const;
  // The modem has a call up (carrier).
  [[nodiscard]] bool modem_connected() const;
  // Every byte the service received once connected (returned on-time
  // characters, the "%"), in order.
  [[nodiscard]] std::string service_received() const;
  // The samples the reference-clock feed took (refused ones not included).
  [[nodiscard]] const std::vector<ClockSample>& samples() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string insistent_summary_;
};

}  // namespace chronex::sim

#endif  // CHRONEX_SIM_SIM_PC_H_
