// The settings of one simulated run: the machine, the modem behind its serial
// port and the time service behind the modem. A test fills one record and
// hands it to SimPc; the modem and the service read their parts of it
// directly, so they can also be driven without SimPc (in real time, on a
// pseudo-terminal).
#ifndef CHRONEX_SIM_SIM_SETUP_H_
#define CHRONEX_SIM_SIM_SETUP_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/civil_time.h"

namespace chronex::sim {

// What the modem answers to the dial command; kNone: nothing at all.
enum class DialResult { kConnect, kBusy, kNoCarrier, kNoDialtone, kNoAnswer, kError, kNone };

struct SimSetup {
  // --- The machine. ---
  // Modem status lines shown while the modem is switched on.
  bool cts = true;
  bool dsr = true;
  // Not empty: the serial device cannot be set up, for this reason (the
  // modem then shows no signal at all).
  std::string serial_fault;
  // A transmitter that never becomes ready (every send runs into its limit).
  bool transmitter_stuck = false;
  // Base addresses of the printer ports fitted (0x378, 0x3BC); none by default.
  std::vector<uint16_t> printer_ports;
  // The DOS clock (local time) and the CMOS clock at virtual time 0.
  CivilTime dos_start{2026, 12, 15, 10, 3, 0, 0};
  CivilTime cmos_start{2026, 12, 15, 10, 3, 0, 0};
  bool has_cmos = true;          // false: every CMOS call reports carry
  bool cmos_readable = true;     // false: reads report carry, sets still work
  bool dos_refuses_set = false;  // DOS answers AL = FFh to set time and set date
  // false: the DOS clock cannot be read (as a Linux clock file that cannot
  // be); no DOS could answer so.
  bool dos_readable = true;
  // Standard input of the console, read byte by byte; then end of input.
  std::string console_input;
  // Another process holds the serial device: the reason serial_lock fails
  // with; empty: nobody does.
  std::string lock_holder;
  // A stop signal (2 SIGINT, 15 SIGTERM, 1 SIGHUP) that comes at this
  // virtual time; 0 none.
  int stop_signal = 0;
  int64_t stop_signal_at_us = 0;
  // The program is held up (stopped, as by SIGSTOP, or starved of the CPU)
  // for `stall_us` from the virtual time `stall_at_us` on, at the first wait
  // for a received byte that is still waiting then (or starts later). The
  // line goes on meanwhile: the receive holding register keeps only the
  // last byte that came. 0: no stall.
  int64_t stall_at_us = 0;
  int64_t stall_us = 0;
  // The system clock (the clock that arrival times are read from) minus the
  // service's UTC, in microseconds: positive when the computer is ahead.
  int64_t system_clock_ahead_us = 0;
  // A reference-clock feed is set up. When `refclock_failure` is not empty,
  // it refuses every sample with that as its reason.
  bool refclock = false;
  std::string refclock_failure;
  // What the check before a first call finds wrong with the serial device
  // (Inspection::inspect_serial), as with a console that nobody may use as
  // a modem; empty: nothing.
  std::string serial_problem;
  // What the environment gave wrong (Machine::environment); empty: nothing.
  std::string environment_fault;

  // --- The modem. ---
  bool modem_silent = false;       // switched on, but never answers a command
  bool modem_ignores_dtr = false;  // stays on line when the computer drops DTR
  DialResult dial_result = DialResult::kConnect;
  // The user has dialled by hand: the modem is on line with the service from
  // virtual time 0, without any command.
  bool on_line_at_start = false;
  // A command line that holds this text is answered `refusal` (ERROR unless
  // a test gives another result); empty: none.
  std::string refused_text;
  std::string refusal = "ERROR";
  // The lines the modem answers a dial that connects with, in order; empty:
  // "CONNECT", or with error correction "CONNECT <bit rate>/ARQ".
  std::vector<std::string> connect_lines;
  // 0: a plain modem. Otherwise an error-correcting one, microseconds: it
  // connects with error correction unless a command turned it off (\N0,
  // &Q0 or &M0; the same with another digit, ATZ and AT&F turn it on
  // again), and then passes the service's bytes on in blocks, holding each
  // block up to this long, as its buffer would.
  int64_t error_correction_hold_us = 0;

  // --- The telephone line between the modem and the service. ---
  // Its delay each way, microseconds: from the service to the modem (each
  // line's bytes arrive this much later than they left), and back (each byte
  // from the computer reaches the service this much later).
  int64_t line_delay_us = 0;
  int64_t line_delay_back_us = 0;
  // Each line on its way to the modem, and each byte on its way back, is
  // late by its way's delay plus a draw from 0 up to this, microseconds;
  // pseudo-random from `line_seed`, so that a run can be repeated. Bytes
  // keep their order.
  int64_t line_jitter_us = 0;
  uint32_t line_seed = 20261219;

  // --- The service. ---
  // The service's UTC at virtual time 0; its time-code lines mark the seconds
  // of this clock.
  CivilTime service_utc_start{2026, 12, 15, 17, 2, 57, 0};
  // The UTC day that ends in a leap second: its last second, 23:59:60, comes
  // between 23:59:59 and the next day's 00:00:00, and from then on the
  // service's UTC is one second behind the clock it started from. None: no
  // leap second.
  std::optional<CivilTime> leap_second_day;
  // After this many lines the modem loses the carrier and drops every modem
  // signal (status 0x00); -1 never.
  int carrier_lost_after_lines = -1;
  // After this many lines the service falls silent, the carrier staying up;
  // -1 never.
  int service_stops_after_lines = -1;
  // The returned on-time characters the service wants to have timed before
  // it advances its marks and ends its lines with "#"; 0: it never measures
  // (every line ends with "*", none is advanced).
  int service_round_trips = 1;
  // Rewrites the n-th line (0-based) before the service sends it: a test's
  // way to put noise, NUL bytes, eighth bits or overlong text on the line.
  std::function<std::string(int n, std::string line)> rewrite_line;
};

}  // namespace chronex::sim

#endif  // CHRONEX_SIM_SIM_SETUP_H_
