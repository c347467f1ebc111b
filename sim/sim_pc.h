// The simulated PC: a whole call of chronex in virtual time.
//
// SimPc implements the PC interface over a virtual clock that advances only
// while the client waits (for a received byte, for the transmitter, for clock
// ticks). Behind its serial port sits a simulated Hayes modem and, once the
// modem has connected, the simulated time service (modem.h, service.h). The
// DOS clock advances in ticks of 1/18.2 s, the CMOS clock in whole seconds,
// and printer ports answer at the base addresses the setup names. Everything
// the client does to the machine is recorded, so tests can compare a whole
// run with what it should have been.
#ifndef CHRONEX_SIM_SIM_PC_H_
#define CHRONEX_SIM_SIM_PC_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "sim/civil_time.h"

namespace chronex::sim {

class Modem;

// What the modem answers to the dial command.
enum class DialResult { kConnect, kBusy, kNoCarrier, kError };

struct SimSetup {
  // --- The machine. ---
  // Modem status lines shown while the modem is switched on.
  bool cts = true;
  bool dsr = true;
  // A transmitter that never becomes ready (every send runs into its limit).
  bool transmitter_stuck = false;
  // Base addresses of the printer ports fitted (0x378, 0x3BC); none by default.
  std::vector<uint16_t> printer_ports;
  // The DOS clock (local time) and the CMOS clock at virtual time 0.
  CivilTime dos_start{2026, 12, 15, 10, 3, 0, 0};
  CivilTime cmos_start{2026, 12, 15, 10, 3, 0, 0};
  bool has_cmos = true;        // false: every CMOS call reports carry
  bool cmos_readable = true;   // false: reads report carry, sets still work
  bool dos_refuses_set = false;  // DOS answers AL = FFh to set time and set date
  // Standard input of the console, read byte by byte; then end of input.
  std::string console_input;

  // --- The modem. ---
  bool modem_silent = false;  // switched on, but never answers a command
  DialResult dial_result = DialResult::kConnect;

  // --- The service. ---
  // The service's UTC at virtual time 0; its time-code lines mark the seconds
  // of this clock.
  CivilTime service_utc_start{2026, 12, 15, 17, 2, 57, 0};
  // After this many lines the modem loses the carrier and drops every modem
  // signal (status 0x00); -1 never.
  int carrier_lost_after_lines = -1;
  // After this many lines the service falls silent, the carrier staying up;
  // -1 never.
  int service_stops_after_lines = -1;
  // Rewrites the n-th line (0-based) before the service sends it: a test's
  // way to put noise, NUL bytes, eighth bits or overlong text on the line.
  std::function<std::string(int n, std::string line)> rewrite_line;
};

// One thing the client did to the machine, at a virtual time.
struct Event {
  int64_t at_us;        // virtual time, microseconds since the start
  std::string what;     // e.g. "out 37a 01", "send 41", "set dos 22:10:20.10"
};

class SimPc : public Pc {
 public:
  explicit SimPc(SimSetup setup);
  ~SimPc() override;

  // Pc
  uint8_t serial_init(int port, uint8_t params) override;
  void serial_send(int port, uint8_t byte) override;
  uint8_t serial_receive(int port) override;
  void serial_begin_read(int port) override;
  bool serial_wait_receive(int port, SerialStatus* status) override;
  bool serial_wait_transmit(int port) override;
  DosTime dos_get_time() override;
  DosDate dos_get_date() override;
  bool dos_set_time(const DosTime& time) override;
  bool dos_set_date(const DosDate& date) override;
  void wait_ticks(int ticks) override;
  bool rtc_read_time(RtcTime* time) override;
  bool rtc_read_date(RtcDate* date) override;
  bool rtc_set_time(const RtcTime& time, uint8_t daylight_saving) override;
  bool rtc_set_date(const RtcDate& date) override;
  uint8_t port_in(uint16_t address) override;
  void port_out(uint16_t address, uint8_t value) override;
  void console_write(std::string_view text) override;
  void console_error(std::string_view text) override;
  int console_read_char() override;

  // --- What a test looks at. ---
  int64_t now_us() const;
  const std::string& console_output() const;
  const std::string& console_errors() const;
  // The clocks as they stand now: DOS with hundredths (quantised to its
  // ticks), CMOS in whole seconds.
  CivilTime dos_clock() const;
  CivilTime cmos_clock() const;
  uint8_t cmos_daylight_saving() const;  // the last DL option given
  // Everything the client did to ports, line and clocks, in order.
  const std::vector<Event>& events() const;
  // The commands the modem received in command mode ("ATZ", "ATDT9,...").
  std::vector<std::string> modem_commands() const;
  // Every byte the service received once connected (returned on-time
  // characters, the "%"), in order.
  std::string service_received() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace chronex::sim

#endif  // CHRONEX_SIM_SIM_PC_H_
