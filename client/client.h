// One run of chronex: the machine it runs on, as the roles it plays; its
// settings, which stay as start-up read them; what the call learns that
// changes what it does (RunState); how far it has come; and what became of
// it. The main flow (chronex.cc) holds it; each of the call's operations is
// handed only the roles and the pieces of it that it uses, and prints its
// own messages.
#ifndef CHRONEX_CLIENT_CLIENT_H_
#define CHRONEX_CLIENT_CLIENT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "client/clock_reading.h"
#include "client/configuration.h"
#include "client/measured_lines.h"
#include "client/modem_line.h"
#include "client/time_code_check.h"
#include "common/file_owners.h"
#include "common/site_state.h"
#include "machine/machine.h"

namespace chronex {

// The reference-clock feed over one call (refclock_samples.h).
struct SampleFeed {
  std::string name;           // as the user named it; empty: no feed
  bool on = false;            // this call sends samples
  bool failure_said = false;  // a failed sample has been reported
  int sent = 0;               // samples the feed took
  int lost = 0;               // samples it refused
};

// What became of the call's actions, as far as the exit status after the
// hang-up, the summary and chronex.state need to know. Each failure has
// been reported when it is marked.
struct Outcome {
  bool log_failed = false;     // chronex.dif could not be opened, or its line not written
  bool clock_not_set = false;  // a clock refused its setting
  bool clock_unread = false;   // a clock the log or the comparison needed could not be read
  // An action chronex.cfg asked for (log, setting, comparison) went without a
  // usable time code: its read failed, or its time code did not hold.
  bool action_missed = false;
  bool log_missed = false;            // of those, the log
  bool log_without_clock = false;     // the log line went unwritten: no computer clock reading
  bool setting_missed = false;        // of those, the setting
  bool comparison_missed = false;     // of those, the comparison
  bool hung_up = false;               // the call went through to its normal hang-up
  int lines = 0;                      // good lines received from the service
  LineEnd line_end = LineEnd::kNone;  // why the last read of the service's lines failed
  // The offsets of the line written to chronex.dif, and the clocks the
  // setting then set (as done), for chronex.state.
  std::optional<LoggedOffsets> logged;
  bool computer_set = false;
  bool cmos_set = false;
  // Why the run ended without a call, or the modem's answer when the dial
  // made no connection: for the summary.
  std::string why;
};

// A setting of the clocks from a line the service had not measured ("*"),
// and whether that has been said (clock_setting.h).
struct UnmeasuredSetting {
  bool made = false;
  bool said = false;
};

// What the call learns that changes what it does, apart from the settings it
// started from: the dump the command line asked for, the printer port the
// probe found (or that it found none, which turns pulses off), and a log
// that could not be opened.
struct RunState {
  explicit RunState(const Configuration& config)
      : pulses(config.lpt1 == 1), printer_control(config.lpadr), log_on(config.wrtfile == 1) {}
  bool dump_asked = false;   // "-d": show the settings before the call
  bool pulses;               // pulse the printer port at every good line
  uint16_t printer_control;  // the control register of the port that is pulsed
  bool log_on;               // append the differences to chronex.dif
  // From CHRONEX_CALL_SECONDS: the longest the call may last from the
  // connection, microseconds; 0 no limit.
  int64_t longest_call_us = 0;
  // chronex.dif held lines when the run started: a history that a missing
  // chronex.state does not cover.
  bool earlier_log = false;
  UnmeasuredSetting unmeasured_setting;
};

// How far the call has come, for ending it early on a stop signal and for the
// summary. Whether it is being ended is the line's (ModemLine::ending).
struct CallProgress {
  bool port_locked = false;  // the serial device is locked for us
  bool dialled = false;      // the modem got the dial command
  bool connected = false;    // the service is on line (by the modem or by hand)
  // chronex.cfg has been read without a fault: the run is a call, and
  // leaves chronex.state.
  bool settings_read = false;
  int64_t connected_us = 0;  // on the steady clock, when the service came on line
};

struct Client {
  // `config` is the run's settings record: the built-in defaults until
  // start-up has read chronex.cfg into it (take_settings), which is its one
  // writer; nothing of the call reads them before.
  Client(const Machine& machine, const Configuration& config, std::string modem_init = {},
         std::string call_seconds = {})
      : machine(machine),
        started_us(machine.steady.steady_now_us()),
        config(config),
        modem_init(std::move(modem_init)),
        call_seconds(std::move(call_seconds)),
        run(config),
        modem_line(machine) {}

  // What the run is on.
  const Machine machine;
  int64_t started_us;  // on the machine's steady clock, for the call's length
  // What it was given: the settings and the environment's modem command.
  const Configuration& config;
  // The site's own modem command, sent after the built-in initialisation
  // (CHRONEX_MODEM_INIT, checked before the call); empty: none.
  const std::string modem_init;
  // CHRONEX_CALL_SECONDS as it was set, checked at start-up; empty: none.
  const std::string call_seconds;
  // What it learned.
  RunState run;
  // What it holds and how far it has come.
  // chronex.dif, open for appending while run.log_on (difference_log.h).
  UniqueFile difference_log;
  CallProgress progress;
  // The line to the modem, with what it keeps between reads.
  ModemLine modem_line;
  // The verdict on the time code of every line read so far.
  TimeCodeSequence time_codes;
  // Which of them the service had measured (measured_lines.h).
  MeasuredLines measured;
  // What became of it.
  Outcome outcome;
  SampleFeed samples;

  // The clocks as chronex.cfg has them: with a CMOS clock or without.
  [[nodiscard]] PcClocks clocks() const {
    return {machine.dos, machine.cmos, machine.zone, config.atflag != 0};
  }
};

}  // namespace chronex

#endif  // CHRONEX_CLIENT_CLIENT_H_
