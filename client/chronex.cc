// The main flow of chronex: start-up, dialing, the service's lines and
// hang-up, in one fixed order.
//
// After the dial, 12 lines (9999 at 300 bit/s) are shown; the next three go,
// one each, to the difference log, the clock setting and the comparison, so
// the differences are logged before the clocks are set and reported after.
// With pulses on, the lines that follow are pulsed and shown until a read
// fails. Every good line is first pulsed and its last character (normally
// the on-time character) sent straight back, before anything is printed or
// computed, so both time-critical outputs follow its arrival at once.
#include "client/chronex.h"

#include <cstdio>
#include <optional>
#include <string>

#include "client/call_length.h"
#include "client/call_summary.h"
#include "client/client.h"
#include "client/clock_actions.h"
#include "client/clock_comparison.h"
#include "client/clock_setting.h"
#include "client/console_output.h"
#include "client/dialing.h"
#include "client/difference_log.h"
#include "client/line_time.h"
#include "client/modem_init.h"
#include "client/modem_line.h"
#include "client/printer_port.h"
#include "client/refclock_samples.h"
#include "client/site_check.h"
#include "client/site_status.h"
#include "client/state_record.h"
#include "client/usage.h"
#include "client/version.h"
#include "common/time_units.h"

namespace chronex {

namespace {

// Lines shown before the time code is used, by service speed.
constexpr int kDisplayLines1200 = 12;
constexpr int kDisplayLines300 = 9999;

// Wait periods for a line of the display phase and for every later line.
constexpr int kDisplayWait = 6;
constexpr int kTimeCodeWait = 3;

// End characters. The text before the time code may end its lines at "M";
// later lines end only at the on-time characters. 0x88 just fills the third
// place, but a received 0x88 would end the line too.
constexpr uint8_t kDisplayEnds[] = {'*', '#', 'M'};
constexpr uint8_t kTimeCodeEnds[] = {'*', '#', 0x88};

struct Line {
  char text[kLineBufferSize];
  int count = 0;
  bool good() const { return count > 0 && text[0] != '\0'; }
};

// What one read gave: the line, its time code's verdict with the arrival of
// its on-time character, and its time when that is usable.
struct ReceivedLine {
  Line line;
  TimedLine timed;
};

// The first two actions on a good line: the pulse, then the line's last
// character back to the service. An on-time character read late is not
// returned: the service times its line by the characters that come back,
// and one returned late would make the line look slow.
void mark_second(Client& client, const Line& line, bool read_late) {
  if (client.run.pulses) pulse_lpt(client.machine.ports, client.run.printer_control);
  const char last = line.text[line.count - 1];
  if (read_late && (last == '*' || last == '#')) return;
  send_string(client.modem_line, &line.text[line.count - 1]);
}

// Whether the call has lasted as long as CHRONEX_CALL_SECONDS lets it.
bool time_is_up(Client& client) {
  return client.run.longest_call_us > 0 &&
         client.machine.steady.steady_now_us() - client.progress.connected_us >=
             client.run.longest_call_us;
}

// Reads a line; a good one has its second marked at once (whether it was
// read late takes a few comparisons), and only then is its time code judged
// and its time made, off the time-critical path. Once the call's time is up
// no line is read: the call goes on as after a silence, to its hang-up.
ReceivedLine read_next(Client& client, const uint8_t (&ends)[3], int wait_periods) {
  ReceivedLine received;
  Line& line = received.line;
  if (time_is_up(client)) {
    line.count = 0;
    client.modem_line.last_read_end = LineEnd::kTimeUp;
  } else {
    line.count = read_line(client.modem_line, line.text, kLineBufferSize, ends[0], ends[1], ends[2],
                           wait_periods);
  }
  if (line.count == 0) client.outcome.line_end = client.modem_line.last_read_end;
  const SerialArrival arrival = client.machine.serial.serial_arrival(client.config.cmport);
  if (line.good()) {
    mark_second(client, line, client.time_codes.read_late(arrival));
    ++client.outcome.lines;
  }
  const TimeCodeVerdict& verdict =
      client.time_codes.observe(line.good() ? line.text : nullptr, arrival);
  const char mark = line.good() ? line.text[line.count - 1] : '\0';
  received.timed = timed_line(verdict, client.config.zone(), mark);
  client.measured.observe(received.timed.usable(), static_cast<uint8_t>(mark));
  Console& console = client.machine.console;
  send_sample(client.machine.refclock, console, client.measured, client.samples, received.timed);
  say_late_setting(console, client.measured, client.run.unmeasured_setting);
  return received;
}

void show(Console& console, const Line& line) { print(console, "\n %s", shown(line.text).c_str()); }

// Only the first argument counts: "-d", and anything behind the d, asks for
// the configuration dump.
bool asks_for_dump(int argc, const char* const argv[]) {
  return argc > 1 && argv[1][0] == '-' && argv[1][1] == 'd';
}

// The settings as the call will use them: a log that could not be opened
// shows as not asked for.
void print_dump(Client& client) {
  const Configuration& c = client.config;
  const RunState& run = client.run;
  Console& console = client.machine.console;
  // Line 1 is the user's file, not ours: shown as the service's lines are.
  print(console, "\n input configuration \n %s", shown(c.dialcmd.data()).c_str());
  print(console, "\n utcdif= %d", c.utcdif);
  print(console, "\n cmport= COM%1d", c.cmport + 1);
  print(console, "\n atflag= %d", c.atflag);
  print(console, "\n dsflag= %d", c.dsflag);
  print(console, "\n echo  = %d", c.echo);
  print(console, "\n hs    = %d", c.hs);
  print(console, "\n lpt1  = %d", run.pulses ? 1 : 0);
  print(console, "\n lp adr= %x", run.printer_control);
  print(console, "\n set clk ?, (1=y)= %d", c.setclk);
  print(console, "\n wrt to file (1=y)=%d", run.log_on ? 1 : 0);
}

void start_up(Client& client, Configuration& settings, int argc, const char* const argv[]) {
  Console& console = client.machine.console;
  Outcome& outcome = client.outcome;
  const Status& environment = client.machine.environment;
  if (!environment.ok()) end_program(outcome, kExitBadEnvironment, environment.failure().why);
  const Status command = check_modem_init(client.modem_init);
  if (!command.ok()) end_program(outcome, kExitBadEnvironment, command.failure().why);
  const Result<int64_t> longest_call_s = call_seconds(client.call_seconds);
  if (!longest_call_s.ok()) {
    end_program(outcome, kExitBadEnvironment, longest_call_s.failure().why);
  }
  client.run.dump_asked = asks_for_dump(argc, argv);
  print(console, "\nVersion of %s \n", build_date());
  take_settings(console, settings, client.run, client.difference_log, outcome);
  client.progress.settings_read = true;
  client.run.longest_call_us = *longest_call_s * kMicrosPerSecond;
  if (client.run.dump_asked) print_dump(client);
  if (client.config.setclk == 0 || client.config.hs == 0) {
    print(console, "\n Computer clock will not be set.");
  }
  const Status feed = start_samples(client.machine.refclock, client.config, client.samples);
  if (!feed.ok()) end_program(outcome, kExitBadEnvironment, feed.failure().why);
}

// Shows the lines before the time code. Returns false when a read failed;
// `shown_lines` counts the lines shown.
bool display_phase(Client& client, int& shown_lines) {
  const int limit = client.config.hs == 1 ? kDisplayLines1200 : kDisplayLines300;
  for (shown_lines = 0; shown_lines < limit; ++shown_lines) {
    const ReceivedLine received = read_next(client, kDisplayEnds, kDisplayWait);
    if (!received.line.good()) return false;
    show(client.machine.console, received.line);
  }
  return true;
}

// Reads one time-code line, for one of the call's actions.
ReceivedLine time_code_line(Client& client) {
  return read_next(client, kTimeCodeEnds, kTimeCodeWait);
}

// Keeps pulsing and showing lines until a read returns nothing. A line
// that starts with a zero byte is passed over.
void pulse_phase(Client& client) {
  for (;;) {
    const ReceivedLine received = read_next(client, kTimeCodeEnds, kTimeCodeWait);
    if (received.line.count == 0) return;
    if (received.line.good()) show(client.machine.console, received.line);
  }
}

int call(Client& client, Configuration& settings, int argc, const char* const argv[]) {
  start_up(client, settings, argc, argv);
  predial_check(client.modem_line, client.machine.ports, client.config, client.progress, client.run,
                client.outcome);
  const Status connected = dial_service(client.modem_line, client.config, client.modem_init,
                                        client.progress, client.outcome);
  if (!connected.ok()) {
    client.outcome.why = connected.failure().why;
    return kExitNoConnection;
  }
  client.progress.connected_us = client.machine.steady.steady_now_us();
  const Configuration& config = client.config;
  Outcome& outcome = client.outcome;
  const ClockActions actions{client.machine.console, config, client.clocks(), outcome};
  int shown_lines = 0;
  bool failed = !display_phase(client, shown_lines);
  // Each action that chronex.cfg asks for needs its line's time code; one
  // that goes without is marked, whether the read failed or the time code
  // was not usable.
  const ReceivedLine log_line = time_code_line(client);
  const bool logging = client.run.log_on;
  if (log_line.line.good() && logging) {
    log_difference(actions, client.difference_log.get(), log_line.timed);
  }
  outcome.log_missed = logging && !log_line.timed.usable();
  const bool setting = config.setclk == 1 && config.hs == 1;
  const ReceivedLine setting_line = time_code_line(client);
  if (setting_line.line.good() && setting) {
    set_clocks(actions, client.measured, client.run.unmeasured_setting, setting_line.timed);
  }
  outcome.setting_missed = setting && !setting_line.timed.usable();
  if (outcome.log_missed || outcome.setting_missed) outcome.action_missed = true;
  // A display phase cut short leaves no line to compare by.
  bool compared_usable = false;
  if (!failed) {
    const ReceivedLine comparison_line = time_code_line(client);
    if (comparison_line.line.good()) {
      compare_clocks(actions, comparison_line.timed);
      compared_usable = comparison_line.timed.usable();
    } else {
      failed = true;
    }
  }
  outcome.comparison_missed = failed || !compared_usable;
  if (outcome.comparison_missed) outcome.action_missed = true;
  if (client.run.pulses && !failed) pulse_phase(client);
  hang_up(client.modem_line, config);
  outcome.hung_up = true;
  // At 300 bit/s the lines carry no time code by design: a call that
  // showed its lines did all it could.
  if (config.hs == 0) outcome.action_missed = shown_lines == 0;
  finish_samples(client.machine.console, client.samples, outcome);
  return 0;
}

// One status for a call that was hung up normally, the gravest failure
// first: a lost log line, then a clock that could not be set or read, then
// an action without a usable time code.
int status_after_hang_up(const Outcome& outcome) {
  if (outcome.log_failed) return kExitLogLost;
  if (outcome.clock_not_set || outcome.clock_unread) return kExitClockNotSet;
  if (outcome.action_missed) return kExitNoTimeCode;
  return 0;
}

// What the run's end tells of it, as it stands now.
RunAccount account_of(const Client& client) {
  return {client.config,
          client.run,
          client.progress,
          client.outcome,
          client.samples,
          client.call_seconds,
          run_seconds(client.started_us, client.machine.steady.steady_now_us())};
}

}  // namespace

void take_settings(Console& console, Configuration& settings, RunState& run, UniqueFile& log,
                   Outcome& outcome) {
  const bool earlier_log = difference_log_holds_lines();
  const ConfigRead read = read_config();
  for (const ConfigNotice& notice : read.notices) {
    print(console, "%s", notice.shown.c_str());
    if (!notice.warning.empty()) report(console, Severity::kWarning, "%s", notice.warning.c_str());
  }
  settings = read.config;
  const bool dump_asked = run.dump_asked;
  run = RunState(settings);
  run.dump_asked = dump_asked;
  run.earlier_log = earlier_log;
  // As soon as line 2 has asked for the log, before a fault further on ends
  // the run: a log that cannot be opened is reported first, and even a call
  // that never starts leaves chronex.dif created, as it always has.
  if (run.log_on) open_difference_log(console, log, run, outcome);
  if (read.fault) {
    print(console, "%s", read.fault->shown.c_str());
    abnormal_end(
        console, outcome,
        "syntax error in chronex.cfg: " + read.fault->why + "; run chroncfg to write it afresh");
  }
}

int run_chronex(const Machine& machine, int argc, const char* const argv[],
                const CallExtras& extras) {
  const char* first = argc > 1 ? argv[1] : nullptr;
  const std::optional<std::string> about = self_description(first);
  if (about) {
    machine.console.console_write(*about);
    return 0;
  }
  if (asks_for(first, kStatusOption)) return show_site_status(machine);
  if (asks_for(first, kCheckOption)) return check_site(machine, extras);
  Configuration settings;  // the built-in defaults until chronex.cfg is read
  Client client(machine, settings, extras.modem_init, extras.call_seconds);
  int status;
  try {
    status = call(client, settings, argc, argv);
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const StopRequest& stop) {
    // A second signal ends the run before the hang-up is done: its summary
    // is the one of now.
    machine.stop.prepare_insistent_stop(
        call_summary(account_of(client), kExitSignalBase + stop.signal));
    hang_up_quickly(client.modem_line, client.progress);
    status = kExitSignalBase + stop.signal;
  }
  close_difference_log(machine.console, client.difference_log, client.outcome);
  if (client.outcome.hung_up) status = status_after_hang_up(client.outcome);
  const RunAccount account = account_of(client);
  const std::string summary = call_summary(account, status);
  if (client.progress.settings_read) {
    record_state(machine.console, machine.utc, account, status, summary);
  }
  report_summary(machine.console, status, summary);
  // On every way out: the device's own settings back, DTR dropped, the
  // lock released.
  if (client.progress.port_locked) machine.line.serial_release(client.config.cmport);
  return status;
}

}  // namespace chronex
